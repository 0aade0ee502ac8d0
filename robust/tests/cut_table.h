// One row of the power-cut table: a program's own writing code does its work with a disk that
// loses its power under it (platform/files/testing/powercut.h). While the work runs, the test
// tells the row what the program has told done (Told, between the program's steps), and the
// row cuts the power at moments of the work: every k-th moment and the first moment after each
// report in the short run; every moment, with one more random part kept, in the long runs.
// Each cut is then opened as the program's next start would open it (the row's `open`), which
// says what it found of the items told and any fault it met (a file that does not open, a
// record neither old nor new); an item told done before a cut and not found in it is lost.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/testing/powercut.h"
#include "robust/tests/robust_fixture.h"

namespace robust {

class CutRow {
 public:
  using Outcome = files::testing::PowerCut::Outcome;
  struct Cut {
    long moment = 0;
    Outcome how = Outcome::kSynced;
    const char* words = "";
    std::map<std::string, double> told;  // what the program had told done by then, and how much
    std::filesystem::path dir;
  };
  // What the opened cut holds of the items told (at least the value told is kept).
  using Found = std::map<std::string, double>;
  using Fault = std::function<void(const std::string&)>;

  // `every`: the short run cuts at every `every`-th moment (and after each report).
  CutRow(std::filesystem::path root, long every) : root_(std::move(root)), every_(every < 1 ? 1 : every) {
    pick_.seed(std::random_device{}());
  }

  // The cuts not opened (a test stopped before its check) go with the row.
  ~CutRow() {
    std::error_code ec;
    for (const Cut& c : cuts_) std::filesystem::remove_all(c.dir, ec);
  }
  CutRow(const CutRow&) = delete;
  CutRow& operator=(const CutRow&) = delete;

  // Every state the file `win` takes during the work is kept, record by record (`record`
  // bytes; 0: the whole file as one), for OldOrNew.
  void Watch(const std::string& win, size_t record) {
    watched_[win] = record;
    Snapshot(win);
  }

  // The disk begins to lose its power from here.
  void Start() {
    for (const auto& [win, len] : watched_) Snapshot(win);
    pc_ = std::make_unique<files::testing::PowerCut>(root_);
    pc_->OnMoment([this](long m) { AtMoment(m); });
  }
  // Called between the program's steps: the program has told `item` done, to `value`.
  void Told(const std::string& item, double value = 1) {
    auto it = told_.find(item);
    if (it != told_.end() && it->second >= value) return;
    told_[item] = value;
    cutNext_ = pc_ ? pc_->moments() + 1 : 0;
  }
  // What the program told done is over (a bucket delivered): later cuts need not hold it.
  void Over(const std::string& item) { told_.erase(item); }
  const std::map<std::string, double>& told() const { return told_; }
  // The work is over: one more cut as the disk stands now, and no more.
  void Stop() {
    if (!pc_) return;
    pc_->OnMoment({});
    for (const auto& [win, len] : watched_) Snapshot(win);
    CutAt(pc_->moments() + 1);
  }
  long moments() const { return pc_ ? pc_->moments() : 0; }

  // Opens each cut as the program's next start does, with the root set to the cut; returns
  // the items told done before a cut that it did not hold. The disk model lives meanwhile (it
  // gives the cut's files the numbers they had), cutting no more.
  long Check(const std::function<Found(const Cut&, const Fault&)>& open) {
    long lost = 0;
    for (Cut& cut : cuts_) {
      files::SetRoot(cut.dir);
      const std::string where = std::string(cut.words) + " at moment " + std::to_string(cut.moment) + ": ";
      const Fault fault = [&](const std::string& f) { faults_.push_back(where + f); };
      const Found found = open(cut, fault);
      for (const auto& [item, value] : cut.told) {
        const auto it = found.find(item);
        if (it == found.end() || it->second < value - 1e-4) {
          ++lost;
          fault(item + " (told done, " + std::to_string(value) + ") is " +
                (it == found.end() ? std::string("not there") : "there only as " + std::to_string(it->second)));
        }
      }
      std::error_code ec;
      std::filesystem::remove_all(cut.dir, ec);
    }
    files::SetRoot(root_);
    return lost;
  }

  // Whether `bytes`, found at record `index` (from 0) of `win`, is one of the states that
  // record took during the work.
  bool OldOrNew(const std::string& win, size_t index, const std::string& bytes) const {
    const auto it = versions_.find({win, index});
    return it != versions_.end() && it->second.count(bytes) != 0;
  }
  // The same for each record of the whole file `bytes`; a fault names each other one.
  void EachOldOrNew(const std::string& win, const std::string& bytes, const Fault& fault) const {
    const size_t len = watched_.at(win);
    if (len == 0) {
      if (!OldOrNew(win, 0, bytes)) fault(win + " is neither as it was nor as it was written");
      return;
    }
    // A tail of less than a record is an append not yet on the disk, cut at a sector: the
    // readers count whole records, and the next append writes over it.
    for (size_t r = 0; (r + 1) * len <= bytes.size(); ++r)
      if (!OldOrNew(win, r, bytes.substr(r * len, len)))
        fault(win + " record " + std::to_string(r + 1) + " is torn (neither old nor new)");
  }

  size_t cuts() const { return cuts_.size(); }
  const std::vector<std::string>& faults() const { return faults_; }
  std::string FirstFaults(size_t n = 12) const {
    std::string words;
    for (size_t i = 0; i < faults_.size() && i < n; ++i) words += faults_[i] + "\n";
    return words;
  }

 private:
  void Snapshot(const std::string& win) {
    // Read past the layer: the bytes as the programs left them at this moment.
    std::ifstream in(files::Map(win), std::ios::binary);
    if (!in) return;
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t len = watched_[win];
    if (len == 0) versions_[{win, 0}].insert(b);
    else
      for (size_t r = 0; (r + 1) * len <= b.size(); ++r) versions_[{win, r}].insert(b.substr(r * len, len));
  }
  void AtMoment(long m) {
    for (const auto& [win, len] : watched_) Snapshot(win);
    // Short: every k-th moment and the first after a report; long: every moment.
    if (LongRun() || m % every_ == 0 || m == cutNext_) CutAt(m);
  }
  void CutAt(long m) {
    const std::pair<Outcome, const char*> hows[] = {
        {Outcome::kSynced, "synced only"}, {Outcome::kSubset, "a part kept"}, {Outcome::kTorn, "torn at a sector"}};
    // The long runs add a second part kept at random to each moment.
    const std::pair<Outcome, const char*> more{Outcome::kSubset, "another part kept"};
    std::vector<std::pair<Outcome, const char*>> all(std::begin(hows), std::end(hows));
    if (LongRun()) all.push_back(more);
    for (const auto& [how, words] : all) {
      Cut c;
      c.moment = m;
      c.how = how;
      c.words = words;
      c.told = told_;
      c.dir = root_.parent_path() / (root_.filename().string() + "-cut" + std::to_string(cuts_.size()));
      pc_->CutInto(c.dir, how, static_cast<uint64_t>(pick_()));
      cuts_.push_back(std::move(c));
    }
  }

  std::filesystem::path root_;
  long every_;
  std::unique_ptr<files::testing::PowerCut> pc_;
  std::map<std::string, size_t> watched_;
  std::map<std::pair<std::string, size_t>, std::set<std::string>> versions_;
  std::map<std::string, double> told_;
  long cutNext_ = 0;
  std::vector<Cut> cuts_;
  std::vector<std::string> faults_;
  std::mt19937 pick_;
};

}  // namespace robust
