// For tests: a disk that loses its power. While one lives, the file layer's syncs, writes,
// truncations, renames and removals go through it (the layer's table of system calls). It
// keeps what is on the disk: the tree under the root as it stood when it was made, then each
// file's bytes as its last sync found them and each folder's names as its last sync found them.
// Everything else written since is not yet on the disk. CutInto writes, into a fresh folder,
// the tree as the disk could hold it if the power went at that moment:
//   kSynced  only what was synced;
//   kAll     everything written (a disk that wrote all back in time);
//   kSubset  of what was not synced, any part, in any order a disk may: each changed sector
//            (512 bytes) of a file old or new, a file grown to its old or new length or a
//            sector bound between (never showing bytes not written), each name of a folder as
//            synced or as it is now, the names of one file together (a rename is whole);
//   kTorn    everything written, but one file's changes cut at a sector: new before, old after.
// The programs' own readers then open that folder as their data root.
//
// A cut's files are new files with numbers of their own: while the model lives, the layer's
// look at the identity a rewrite journal names gives the number the file had in the root,
// as a disk keeps it through a power cut. Only one lives at a time. The moments at which a test may cut are the layer's calls that
// change a file or sync it; OnMoment runs the test's function before each (it should only cut).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace files::testing {

class PowerCut {
 public:
  enum class Outcome { kSynced, kAll, kSubset, kTorn };
  explicit PowerCut(const std::filesystem::path& root);
  ~PowerCut();
  PowerCut(const PowerCut&) = delete;
  PowerCut& operator=(const PowerCut&) = delete;

  // The tree as the disk could hold it now, written under `to` (removed first). `seed` picks
  // the part kept (kSubset) or the file torn and where (kTorn).
  void CutInto(const std::filesystem::path& to, Outcome how, uint64_t seed = 0);
  // Runs `f(moment)` before each change or sync the layer makes (moments count from 1).
  void OnMoment(std::function<void(long)> f) { onMoment_ = std::move(f); }
  // Moments so far: a call that begins after moment a and ends before moment b made all its
  // changes and syncs between them.
  long moments() const { return moments_; }
  long syncs() const { return syncs_; }

  struct Node;
  using Key = std::pair<dev_t, ino_t>;

 private:
  friend struct PowerCutCalls;
  bool Original(struct stat& st) const;
  void Moment();
  void Synced(int fd);
  Node* Known(int fd, bool synced);
  std::filesystem::path root_;
  Key rootKey_{};
  std::map<Key, std::unique_ptr<Node>> nodes_;
  std::map<Key, Key> cutFiles_;  // a file of a cut, and the one of the root it stands for
  std::function<void(long)> onMoment_;
  long moments_ = 0, syncs_ = 0;
  bool inMoment_ = false;
};

}  // namespace files::testing
