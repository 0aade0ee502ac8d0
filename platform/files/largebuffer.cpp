// LargeBuffer: memory for the records of a whole file, taken in large pages where the system
// gives them. Used by RecordHandle::ReadRange (records.cpp) and the programs' own scans.
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/files/internal.h"

namespace files {

using namespace detail;

// --- large buffers ---------------------------------------------------------------------

namespace {
constexpr size_t kLargePage = 2u << 20;
constexpr size_t kSmallBuffer = 8u << 20;  // below this, ordinary memory (reused by the heap)
}  // namespace

// Rounds up to whole large pages and adds one spare, so the start can move up to a 2 MiB bound and
// still leave `bytes` after it: 8 MiB gives 10 MiB.
size_t LargeMappingLength(size_t bytes) { return (bytes + 2 * kLargePage - 1) / kLargePage * kLargePage; }

char* LargePagesIn(void* map, size_t len, size_t room) {
  const uintptr_t m = reinterpret_cast<uintptr_t>(map);
  // The first 2 MiB bound at or after `room` bytes into the mapping.
  char* at = reinterpret_cast<char*>((m + room + kLargePage - 1) / kLargePage * kLargePage);
#ifdef MADV_HUGEPAGE
  ::madvise(at, len - static_cast<size_t>(reinterpret_cast<uintptr_t>(at) - m), MADV_HUGEPAGE);
#endif
  return at;
}

LargeBuffer::LargeBuffer(size_t capacity) : capacity_(capacity) {
  if (capacity == 0) return;
  if (capacity >= kSmallBuffer) {
    mapped_ = LargeMappingLength(capacity);
    void* m = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m != MAP_FAILED) {
      map_ = m;
      data_ = LargePagesIn(m, mapped_);
      return;
    }
    // map_ stays null on this path, which is how the destructor knows to free data_ rather than
    // unmap it.
    mapped_ = 0;
  }
  data_ = static_cast<char*>(std::malloc(capacity));
  // With no capacity, append and resize refuse anything but zero bytes, so the null data_ is not
  // written.
  if (!data_) capacity_ = 0;
}

LargeBuffer::~LargeBuffer() {
  // Unmaps from map_, since data_ may lie further in.
  if (map_) ::munmap(map_, mapped_);
  else std::free(data_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& o) noexcept
    : data_(o.data_), size_(o.size_), capacity_(o.capacity_), map_(o.map_), mapped_(o.mapped_) {
  o.data_ = nullptr;
  o.map_ = nullptr;
  o.size_ = o.capacity_ = o.mapped_ = 0;
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& o) noexcept {
  if (this != &o) {
    // Takes over the present memory and releases it at the end of this block.
    LargeBuffer old(std::move(*this));
    data_ = o.data_;
    size_ = o.size_;
    capacity_ = o.capacity_;
    map_ = o.map_;
    mapped_ = o.mapped_;
    o.data_ = nullptr;
    o.map_ = nullptr;
    o.size_ = o.capacity_ = o.mapped_ = 0;
  }
  return *this;
}

bool LargeBuffer::append(std::string_view bytes) {
  // Subtracting keeps the check from overflowing, as size_ never exceeds capacity_.
  if (bytes.size() > capacity_ - size_) return false;
  if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

// Bytes newly counted in are not cleared; ReadRangeOnto fills them first, then calls this.
bool LargeBuffer::resize(size_t n) {
  if (n > capacity_) return false;
  size_ = n;
  return true;
}

}  // namespace files
