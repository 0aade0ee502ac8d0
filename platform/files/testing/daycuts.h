// For tests: power cuts at random moments of a long working day (a disk that loses its power,
// powercut.h). The day names the files its in-process program writes and tells when the program
// is quiet (every call it made has returned and it counts everything as done: no write owed,
// no disk refusing writes); what those files hold then is reported done. A cut is taken three
// ways (synced data only, a part of the rest kept, one file torn at a sector). When the model
// ends, each cut is opened in a child process of its own, so that the day's program state stays
// as it is: each checked file read through the file layer (a rewrite journal the cut holds is
// replayed, as at the next start) must hold every record as reported done at the last quiet
// point before the cut or as it stood at a moment since, up to the next quiet point (a call
// under way at the cut ends before that; a journal it had synced completes it at the next
// open): old or new, never torn, none lost. Then the program's own readers open the cut and
// tell what they find.
//
// What a cut covers: only what the in-process program writes through the file layer goes
// through the model. The model's disk is the tree as it stood when Start made it; writes of
// other processes (or of the test past the layer) after that are not seen by it, so a day
// ends a model (End) before such writes and starts a new one (Start) after them, or leaves
// the files they touch out of the checked ones.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/testing/powercut.h"

namespace files::testing {

class DayCuts {
 public:
  // A file the in-process program writes, checked at each cut record by record (`record`
  // bytes each; 0: the whole file is one item). `oldOrNew` false: a file whose reader checks
  // its records itself (a slot with a check sum reads as free when torn), handed to the
  // readers only.
  struct Watched {
    std::string winPath;
    size_t record = 0;
    bool oldOrNew = true;
  };
  // What the program's readers found in a cut: items reported done that are gone, and faults
  // (a file that does not open, a start that fails), each in words.
  struct Found {
    long lost = 0;
    std::vector<std::string> faults;
  };
  // Runs in a child process with the cut as its data root: `reported` holds each checked
  // file's bytes as reported done at the last quiet point before the cut (by its win path).
  using Readers =
      std::function<void(const std::filesystem::path& cut, const std::map<std::string, std::string>& reported, Found&)>;

  // Cuts come about every `meanGap` moments (changes and syncs of the layer), chosen by `seed`;
  // each is printed after `label` ("stock day: ").
  DayCuts(std::filesystem::path root, std::string label, uint64_t seed, long meanGap)
      : root_(std::move(root)), label_(std::move(label)), rng_(seed), meanGap_(std::max(1L, meanGap)) {
    countdown_ = NextGap();
  }
  ~DayCuts() { End(); }
  DayCuts(const DayCuts&) = delete;
  DayCuts& operator=(const DayCuts&) = delete;

  // A model on the tree as it stands now (all of it on the disk), checking `files` at each cut
  // and opening each cut with `readers`. The program is quiet now.
  void Start(std::vector<Watched> files, Readers readers) {
    End();
    model_ = "model " + std::to_string(++models_);
    watched_.clear();
    for (Watched& w : files) {
      File f;
      f.w = std::move(w);
      f.local = files::Map(f.w.winPath);
      f.rel = f.local.lexically_relative(root_);
      watched_.push_back(std::move(f));
    }
    readers_ = std::move(readers);
    pc_ = std::make_unique<PowerCut>(root_);
    Mark();
    owner_ = ::getpid();
    pc_->OnMoment([this](long) { Moment(); });
  }
  // Checks the cuts of the model with the program's readers, then ends the model.
  void End() {
    if (!pc_) return;
    pc_->OnMoment({});
    CloseCuts();
    const std::filesystem::path was = files::Root();
    // Each cut printed with what each of its three ways lost, and the first faults it met.
    std::string line;
    size_t firstFault = faults_.size();
    for (size_t i = 0; i < pending_.size(); ++i) {
      const Pending& p = pending_[i];
      const long before = lost_;
      RunReaders(p);
      line += (line.empty() ? "" : ", ") + p.how + " " + std::to_string(lost_ - before);
      if (i + 1 == pending_.size() || pending_[i + 1].cut != p.cut) {
        std::printf("%spower cut %ld at moment %ld (%s): reported-done items lost: %s\n", label_.c_str(), p.cut,
                    p.moment, p.model.c_str(), line.c_str());
        for (size_t f = firstFault; f < faults_.size() && f < firstFault + 6; ++f)
          std::printf("%s  %s\n", label_.c_str(), faults_[f].c_str());
        firstFault = faults_.size();
        line.clear();
      }
    }
    std::fflush(stdout);
    files::SetRoot(was);
    pending_.clear();
    pc_.reset();
  }
  // Everything the checked files hold now is reported done.
  // Not while the file-size limit is lowered (the day's disk refusing writes: a refused write
  // may have left part of itself).
  void Quiet() {
    struct rlimit lim {};
    if (::getrlimit(RLIMIT_FSIZE, &lim) == 0 && lim.rlim_cur != lim.rlim_max) return;
    Mark();
  }

  long cuts() const { return cuts_; }
  long moments() const { return moments_; }
  long lost() const { return lost_; }
  const std::vector<std::string>& faults() const { return faults_; }
  // "N power cuts over the day: M reported-done items lost"
  std::string Summary() const {
    return std::to_string(cuts_) + " power cuts over the day: " + std::to_string(lost_) + " reported-done items lost";
  }
  // The faults, the first dozen, one a line.
  std::string FirstFaults() const {
    std::string out;
    for (size_t i = 0; i < faults_.size() && i < 12; ++i) out += faults_[i] + "\n";
    return out;
  }

 private:
  void Mark() {
    CloseCuts();
    for (File& f : watched_) {
      f.reported = Read(f.local);
      f.live = f.reported;
      f.since.clear();
      for (size_t i = 0; i < Count(f.live, f.w.record); ++i) f.ever[i].emplace(Rec(f.live, f.w.record, i), moments_);
    }
  }
  struct File {
    Watched w;
    std::filesystem::path local, rel;
    std::string reported, live;
    std::map<size_t, std::set<std::string>> since;  // each record's values at moments since
    std::map<size_t, std::map<std::string, long>> ever;  // and at any moment of the model, first seen when
  };
  struct Kept {
    Watched w;
    std::string reported;
    std::map<size_t, std::set<std::string>> since;
    std::map<size_t, std::map<std::string, long>> ever;
  };
  struct Pending {
    std::filesystem::path dir;
    long cut = 0, moment = 0;
    std::string how, model, where;
    bool open = true;  // taking the values written until the next quiet point
    std::map<std::string, std::string> reported;
    std::vector<Kept> files;
  };

  // Each checked file of a cut as the layer reads it (a rewrite journal the cut holds is
  // replayed first, as at the next start): every record as reported done or as it stood at a
  // moment since, up to the quiet point after the cut.
  static void CheckRecords(const Pending& p, Found& found) {
    for (const Kept& f : p.files) {
      if (!f.w.oldOrNew) continue;
      std::string cut;
      if (files::Exists(f.w.winPath) && !files::ReadAll(f.w.winPath, cut)) {
        found.faults.push_back(f.w.winPath + " does not open");
        continue;
      }
      const size_t n = std::max({Count(cut, f.w.record), Count(f.reported, f.w.record),
                                 f.since.empty() ? size_t{0} : f.since.rbegin()->first + 1});
      for (size_t i = 0; i < n; ++i) {
        const std::string r = Rec(cut, f.w.record, i), was = Rec(f.reported, f.w.record, i);
        if (r == was) continue;
        const auto s = f.since.find(i);
        if (s != f.since.end() && s->second.count(r)) continue;
        ++found.lost;
        std::string words = f.w.winPath + (f.w.record ? " record " + std::to_string(i + 1) : "");
        const auto e = f.ever.find(i);
        const auto seen = e == f.ever.end() ? nullptr : &e->second;
        if (r.empty() && !was.empty()) words += " is gone";
        else if (seen && seen->count(r))
          words += " holds it as at moment " + std::to_string(seen->at(r)) + ", older than reported done";
        else words += " is torn (neither as reported done nor as written since)";
        found.faults.push_back(words + ": \"" + Printable(r) + "\" for \"" + Printable(was) + "\"");
      }
    }
  }

  static std::string Read(const std::filesystem::path& p) {
    std::string out;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
  }
  // Record i of a file's bytes, "" when the file does not hold it whole.
  static std::string Rec(const std::string& bytes, size_t len, size_t i) {
    if (len == 0) return bytes;
    return (i + 1) * len <= bytes.size() ? bytes.substr(i * len, len) : std::string();
  }
  // The first bytes of a record, for the words of a fault.
  static std::string Printable(const std::string& r) {
    std::string out;
    for (size_t i = 0; i < r.size() && out.size() < 40; ++i) out += r[i] >= 32 && r[i] < 127 ? r[i] : '.';
    return out;
  }
  static size_t Count(const std::string& bytes, size_t len) { return len == 0 ? 1 : bytes.size() / len; }

  long NextGap() { return 1 + static_cast<long>(rng_() % static_cast<uint64_t>(2 * meanGap_)); }

  void Moment() {
    if (::getpid() != owner_) return;  // a child forked from the day (a program killed there)
    ++moments_;
    Look();
    if (--countdown_ > 0) return;
    countdown_ = NextGap();
    Cut();
  }

  // The checked files as they stand now: each record's new values, for the model's quiet
  // point and for the cuts taken since it (a call under way at a cut ends before the next
  // quiet point, and a rewrite journal the cut holds completes it at the next open).
  void Look() {
    for (size_t k = 0; k < watched_.size(); ++k) {
      File& f = watched_[k];
      std::string now = Read(f.local);
      if (now == f.live) continue;
      const size_t n = std::max(Count(now, f.w.record), Count(f.live, f.w.record));
      for (size_t i = 0; i < n; ++i) {
        std::string r = Rec(now, f.w.record, i);
        if (r == Rec(f.live, f.w.record, i)) continue;
        f.ever[i].emplace(r, moments_);
        for (Pending& p : pending_)
          if (p.open) p.files[k].since[i].insert(r);
        f.since[i].insert(std::move(r));
      }
      f.live = std::move(now);
    }
  }
  // The cuts taken so far collect no more values.
  void CloseCuts() {
    Look();
    for (Pending& p : pending_) p.open = false;
  }

  void Cut() {
    ++cuts_;
    // A cut is written whole also while the day's disk is full (a lowered file-size limit).
    struct rlimit was {};
    const bool limited = ::getrlimit(RLIMIT_FSIZE, &was) == 0 && was.rlim_cur != was.rlim_max;
    if (limited) {
      struct rlimit open = was;
      open.rlim_cur = was.rlim_max;
      ::setrlimit(RLIMIT_FSIZE, &open);
    }
    const std::pair<PowerCut::Outcome, const char*> hows[] = {{PowerCut::Outcome::kSynced, "synced only"},
                                                              {PowerCut::Outcome::kSubset, "a part kept"},
                                                              {PowerCut::Outcome::kTorn, "torn at a sector"}};
    for (const auto& [how, words] : hows) {
      Pending p;
      p.dir = root_.parent_path() / (root_.filename().string() + "-cut" + std::to_string(cuts_) + "-" +
                                     std::to_string(static_cast<int>(how)));
      p.cut = cuts_;
      p.moment = moments_;  // of the day
      p.how = words;
      p.model = model_;
      p.where = "cut " + std::to_string(cuts_) + " (" + words + ", moment " + std::to_string(p.moment) + ", " + model_ + ")";
      pc_->CutInto(p.dir, how, rng_());
      for (const File& f : watched_) {
        p.reported[f.w.winPath] = f.reported;
        p.files.push_back({f.w, f.reported, f.since, f.ever});
      }
      pending_.push_back(std::move(p));
    }
    if (limited) ::setrlimit(RLIMIT_FSIZE, &was);
  }

  // The program's readers on one cut, in a child process; the cut is removed after.
  void RunReaders(const Pending& p) {
    {
      int fds[2];
      if (::pipe(fds) != 0) {
        faults_.push_back(p.where + ": no pipe for its readers");
        return;
      }
      std::fflush(nullptr);
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(fds[0]);
        ::alarm(300);
        struct rlimit r {};
        if (::getrlimit(RLIMIT_FSIZE, &r) == 0) {
          r.rlim_cur = r.rlim_max;
          ::setrlimit(RLIMIT_FSIZE, &r);
        }
        files::SetRoot(p.dir);
        Found found;
        CheckRecords(p, found);
        if (readers_) readers_(p.dir, p.reported, found);
        std::string out = "L " + std::to_string(found.lost) + "\n";
        for (const std::string& f : found.faults) out += "F " + f + "\n";
        for (size_t at = 0; at < out.size();) {
          const ssize_t w = ::write(fds[1], out.data() + at, out.size() - at);
          if (w <= 0) break;
          at += static_cast<size_t>(w);
        }
        ::_exit(0);
      }
      ::close(fds[1]);
      std::string got;
      char buf[4096];
      for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
      ::close(fds[0]);
      int status = 0;
      if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        faults_.push_back(p.where + ": the program's readers ended with status " + std::to_string(status) +
                          (WIFSIGNALED(status) ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : ""));
      }
      for (size_t at = 0, end; (end = got.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = got.substr(at, end - at);
        if (line.rfind("L ", 0) == 0) lost_ += std::stol(line.substr(2));
        else if (line.rfind("F ", 0) == 0) faults_.push_back(p.where + ": " + line.substr(2));
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(p.dir, ec);
  }

  std::filesystem::path root_;
  std::string label_, model_;
  long models_ = 0;
  std::mt19937_64 rng_;
  long meanGap_, countdown_ = 0;
  std::unique_ptr<PowerCut> pc_;
  std::vector<File> watched_;
  Readers readers_;
  std::vector<Pending> pending_;
  pid_t owner_ = 0;
  long cuts_ = 0, lost_ = 0, moments_ = 0;
  std::vector<std::string> faults_;
};

}  // namespace files::testing
