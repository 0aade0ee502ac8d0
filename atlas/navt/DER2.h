// DER2: the atlas generator's job files: the dispensing queue, the hub's recipe store and its
// slot-order file, each record written with its own open and close.
#pragma once
#include <cstdint>
#include <string>

#include "common/records/jobrecord.h"
#include "common/records/slotorder.h"

namespace DER2 {

inline constexpr const char* kQueuePath = "c:\\roroza\\AD000.DAT";
inline constexpr const char* kPadPath = "c:\\veskexe\\data\\AD000.DAT";
inline constexpr const char* kStorePath = "c:\\veskexe\\dAT\\AD001.DAT";
inline constexpr const char* kSlotOrderPath = "c:\\veskexe\\dat\\AD003.DAT";
inline constexpr int16_t kFailed = -9999;

struct State {
  records::JobRecord JobBuffer;
  records::SlotOrderRecord SlotOrderBuffer;
  State() {
    JobBuffer.bytes.fill(0);
    SlotOrderBuffer.bytes.fill(0);
  }
};
State& G();
void Reset();

// The file of a selector: 999 the queue, 0 the job pad, any other the recipe store.
std::string JobPath(int16_t selector);
// op -1 blanks the buffer's fields; 0 count; 1 read; 2 write (CR LF put in first); 3 delete.
// A write that another program's hold refuses is tried again (four attempts in all); a call
// that still fails sets op to -9999.
void JobFile(int16_t& op, int32_t& record, int16_t& selector);
void JobCounterFile(int16_t& op, int32_t& record);

}  // namespace DER2
