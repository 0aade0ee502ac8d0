// Power cuts under the programs' own writing code: each row drives a program's screens or
// module functions in-process (the QC station's save screens and its compaction with the index
// rebuild, the hub's recipe-store save and its sends to the stations, the sample-set
// generator's Save, its entry records and its order file) on a disk that loses its power
// (platform/files/testing/powercut.h). The disk is cut at every moment of the work, or at
// every k-th moment and the moments around each item the program told done when the moments
// are many; the long runs (DYELAB_LONG_TESTS=1) cut at random moments besides. Each cut is
// opened with the program's own readers, at its own start: every file opens, every record reads
// old or new, and nothing told done before the cut is lost.
#include <cstdio>
#include <map>
#include <set>

#include "atlas/model/SOLID_0.h"
#include "atlas/model/swatchrecipe.h"
#include "atlas/quillo/GETPUT.h"
#include "atlas/quillo/KRV01.h"
#include "atlas/quillo/KRV02.h"
#include "atlas/quillo/KRVAA.h"
#include "colorqc/NEQCA.h"
#include "colorqc/cie.h"
#include "colorqc/dappp.h"
#include "colorqc/delpp.h"
#include "colorqc/neqc.h"
#include "colorqc/putgetrr.h"
#include "colorqc/qcshared.h"
#include "colorqc/tests/qc_station.h"
#include "colorqc/vbdatm.h"
#include "common/stockfiles/W901.h"
#include "common/vbdat.h"
#include "hub/adppd.h"
#include "hub/adppd_services.h"
#include "hub/ccm.h"
#include "hub/tests/dye_master.h"
#include "hub/vesk00.h"
#include "platform/launch/launch.h"
#include "weighing/a2006dat.h"
#include "weighing/gantltables.h"
#include "platform/files/syscalls.h"
#include "platform/files/testing/powercut.h"
#include "platform/forms/headless.h"
#include "platform/text/text.h"
#include "robust/tests/robust_fixture.h"
#include "tools/prepare/prepare.h"

namespace {

namespace fs = std::filesystem;
using files::testing::PowerCut;
using robust::LongRun;

class ProgramCuts;

// One writer of the table: the files before the work (on the disk when the power-cut model
// starts), the work through the program's own code, telling each item the program told done,
// and the check of one cut, made at the program's start on the files the cut left.
struct Row {
  const char* name;
  // The folder under the data root that the model's disk holds ("" the whole root): what the
  // writer writes lies in it, the rest of a prepared root stays as it is.
  const char* modelled;
  bool prepared;  // the root is prepared with the suite's start data
  std::function<void(ProgramCuts&)> setUp;
  std::function<void(ProgramCuts&)> work;
  // `told`: the items told done before the cut; `all`: every item the work told.
  std::function<void(ProgramCuts&, const std::set<std::string>& told, const std::set<std::string>& all)> check;
};

std::vector<Row> Rows();

class ProgramCuts : public ::testing::TestWithParam<size_t> {
 public:
  // The program told `item` done: the moment it was told (the model's moments so far).
  void Tell(const std::string& item) { told_.emplace_back(item, pc_ ? pc_->moments() : 0); }
  void Fault(const std::string& f) { faults_.push_back(where_ + f); }
  // The items told, in the order they were told.
  const std::vector<std::pair<std::string, long>>& ToldInOrder() const { return told_; }
  // An item told done before the cut that the cut does not hold.
  void Lost(const std::string& f) {
    ++lost_;
    Fault(f);
  }
  // A start that says nothing: every box it shows is a fault the person sees.
  void StartsQuietly(const std::string& program) {
    for (const std::string& m : Shown()) Fault(program + " says at its start: " + m.substr(0, 120));
  }
  // Messages shown since the last call.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& m : app_->messages()) out.push_back(m.prompt);
    app_->ClearMessages();
    return out;
  }
  std::string Bytes(const std::string& win) {
    std::string b;
    files::ReadAll(win, b);
    return b;
  }

  // The QC station as it starts.
  void StartQc() { StartQcStation(qc_); }
  static int32_t FlatCurve(int value) { return StoreFlatCurve(value); }
  // A standard stored through the save screen, with a flat curve of `colour`.
  void SaveStandard(const std::string& code, int colour) {
    qc_->Command7_Click(1);
    qc_->Label1[11].SetCaption(std::to_string(FlatCurve(colour)));
    qc_->Label1[11].Click();
    qc_->Text1[0].SetText(code);
    qc_->Command6[0].Click();
  }
  int QcRow(const std::string& code) { return StandardRow(*qc_, code); }
  // Batch n stored under the standard `code` as the operator stores it. False when the
  // standard is not listed.
  bool SaveBatch(int n, const std::string& code) { return SaveBatchOnScreen(*qc_, n, code); }
  // The QC database as the station reads it: each standard (by its record) with its curve's
  // colour, and per batch the details holding its entries whole; faults in words.
  struct QcSeen {
    std::map<int32_t, std::string> codes;
    std::map<std::string, int> count;
    std::map<std::string, int> colour;
    std::map<int, int> batches;  // batch -> details holding its entries
  };
  QcSeen LookAtQc() {
    QcSeen s;
    int32_t n = 0;
    if (!NEQC::StandardFile(0, n)) Fault("the standards list does not open");
    for (int32_t r = 1; r <= n; ++r) {
      int32_t x = r;
      if (!NEQC::StandardFile(1, x)) {
        Fault("standard " + std::to_string(r) + " does not read");
        continue;
      }
      const colorqc::QcStandardRecord st = NEQC::G().CurrentStandard;
      const std::string code = text::Trim(st.Code());
      s.codes[r] = code;
      ++s.count[code];
      int32_t c = st.SampleCurve();
      if (c < 1 || !NEQC::CurveFile(1, c)) {
        Fault("the curve of standard " + code + " does not read");
        continue;
      }
      s.colour[code] = NEQC::G().CurveRecordBuffer.Value(1);
      std::vector<int32_t> details, entries;
      if (NEQC::DetailList(st.FirstDetail(), details) != NEQC::Walk::Complete) Fault("the detail list of " + code + " breaks off");
      for (int32_t d : details) {
        int32_t y = d;
        NEQC::StandardDetailFile(1, y);
        const std::string lot = text::Trim(NEQC::G().CurrentStandardDetail.Text1());
        if (lot.rfind("LOT-", 0) != 0) {
          Fault("detail " + std::to_string(d) + " of " + code + " is no batch saved (\"" + lot + "\")");
          continue;
        }
        const int b = std::atoi(lot.c_str() + 4);
        if (NEQC::EntryList(NEQC::G().CurrentStandardDetail.FirstEntry(), entries) != NEQC::Walk::Complete)
          Fault("the entries of " + lot + " break off");
        if (entries.empty()) continue;  // a detail whose batch was not yet stored
        const std::set<std::string> got = StoredEntries(entries), want = BatchEntriesSaved(b);
        if (got != want) Fault(lot + " is not whole");
        ++s.batches[b];
      }
    }
    return s;
  }
  // Every standard listed is found through the codes' index under its own record.
  void QcIndexFinds(const QcSeen& s) {
    for (const auto& [r, code] : s.codes) {
      const std::vector<int32_t> hits = DAPPP::LookupAll("QCA", code);
      if (std::find(hits.begin(), hits.end(), r) == hits.end())
        Fault("the index does not find standard " + code + " (record " + std::to_string(r) + ")");
    }
  }

  // The sample-set generator as it starts: its first window.
  void StartQuillo() {
    quillo_.reset();
    SOLID_0::Reset();
    GETPUT::Reset();
    quillo_ = std::make_unique<quillo::KRVAA>();
    quillo_->Show();
  }

  // The hub's main screen as it starts, with a small dye master.
  void StartHub() {
    hub_.reset();
    adppdat::Reset();
    vbdat::Reset();
    vbdat::G().TextStoreFolder = vbdat::kHubTextFolder;
    hollck::Reset();
    ccm::Reset();
    launch::SetRecorder([](const launch::Start&) { return true; });
    hub_ = std::make_unique<adppd>();
    hub_->Show();
  }
  void PutDye(int16_t n, const std::string& code, const std::string& kind, const std::string& unit, float conc,
              int16_t bottle) {
    StoreDye(n, DyeEntry(code, kind, unit, conc, bottle), code);
  }
  void HubEnter(int box, const std::string& t) {
    hub_->Text1[box].SetFocus();
    hub_->Text1[box].Type(t);
    hub_->Text1[box].PressKey(forms::vbKeyReturn);
  }
  // A recipe typed and saved in row `row` of the group shown, its hold mark released.
  void SaveRecipe(int row, const std::string& code) {
    adppd& f = *hub_;
    f.Label4_Click(row);
    for (int box : {1, 2, 3, 4, 5, 7, 8, 9}) f.Text1[box].SetText("");
    HubEnter(1, code);
    HubEnter(2, "COTTON");
    HubEnter(3, "100");
    HubEnter(4, "10");
    HubEnter(5, "5");
    HubEnter(7, "3");
    HubEnter(8, "R1");
    HubEnter(9, "1");
    f.Command1[1].Click();
    if (text::Trim(f.Label7[row].Caption()) != "0") f.Label7[row].Click();
  }
  // The single send of row `row` to the station's share; the record it names when the screen
  // tells it sent (blue, and no box), else 0.
  int SendRow(int row, const std::string& share) {
    adppd& f = *hub_;
    f.Label4_Click(row);
    f.Text1[38].SetText(share);
    Shown();
    f.Command1[3].Click();
    const bool sent = f.Label12[7].BackColor() == forms::QBColor(9) && Shown().empty();
    return sent ? static_cast<int>(text::Val(f.Label12[7].Caption())) : 0;
  }
  // Every record of a station's queue as its program reads it, against the queue before the
  // work and after it: old or new, every job told sent in its record, none twice.
  void CheckQueue(const std::vector<std::string>& records, const std::set<std::string>& told) {
    const std::string& before = kept_["before"];
    const std::string& after = kept_["after"];
    constexpr size_t kLen = records::JobRecord::kLength;
    std::map<std::string, int> seen;
    for (size_t r = 0; r < records.size(); ++r) {
      const size_t at = r * kLen;
      const std::string_view got(records[r]);
      const bool isOld = at + kLen <= before.size() ? got == std::string_view(before).substr(at, kLen) : false;
      const bool isNew = at + kLen <= after.size() && got == std::string_view(after).substr(at, kLen);
      const std::string code = text::Trim(got.substr(0, 30));
      if (!isOld && !isNew) Fault("queue record " + std::to_string(r + 1) + " is torn (\"" + code + "\")");
      if (!code.empty() && ++seen[code] == 2) Fault("job " + code + " is twice in the queue");
    }
    for (const std::string& item : told) {
      const size_t bar = item.find('@');
      const std::string code = item.substr(0, bar);
      const size_t r = static_cast<size_t>(std::atol(item.c_str() + bar + 1));
      if (r < 1 || r > records.size() || text::Trim(std::string_view(records[r - 1]).substr(0, 30)) != code)
        Lost("job " + code + ", told sent into record " + std::to_string(r) + ", is lost");
    }
  }

  // Record r of a file as a cut holds it, against its versions: `old` as it was, then each save
  // told (items "r#n", their bytes kept under the item), in turn: the last one told before the
  // cut, or a later one.
  void OneOfItsVersions(const std::string& what, int r, const std::string& got, const std::string& old,
                        const std::set<std::string>& told) {
    std::vector<std::pair<const std::string*, bool>> versions{{&old, true}};
    for (const auto& [item, moment] : told_)
      if (std::atoi(item.c_str()) == r && item.find('#') != std::string::npos)
        versions.push_back({&kept_[item], told.count(item) > 0});
    size_t lastTold = 0, found = versions.size();
    for (size_t v = 0; v < versions.size(); ++v) {
      if (versions[v].second) lastTold = v;
      if (*versions[v].first == got) found = v;
    }
    if (found == versions.size()) Fault(what + " " + std::to_string(r) + " is torn");
    else if (found < lastTold) Lost(what + " " + std::to_string(r) + ", told saved, holds an older save");
  }

  std::unique_ptr<forms::HeadlessApp> app_;
  std::unique_ptr<vesk00> master_;
  std::unique_ptr<adppd> hub_;
  std::unique_ptr<NEQCA> qc_;
  std::unique_ptr<quillo::KRVAA> quillo_;
  std::map<std::string, std::string> kept_;  // what a row's work leaves for its check
  fs::path root_;

 protected:
  void SetUp() override {
    std::random_device rd;
    base_ = fs::temp_directory_path() / ("dl_cutprog_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(base_);
    app_ = std::make_unique<forms::HeadlessApp>();
  }
  void TearDown() override {
    hub_.reset();
    master_.reset();
    launch::ClearRecorder();
    qc_.reset();
    quillo_.reset();
    app_.reset();
    files::SetRoot({});
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  // A fresh root for the row: prepared once per run and copied, or empty.
  void FreshRoot(const Row& row, const std::string& name) {
    master_.reset();
    hub_.reset();
    qc_.reset();
    quillo_.reset();
    root_ = base_ / name;
    std::error_code ec;
    fs::remove_all(root_, ec);
    if (row.prepared) {
      static fs::path prepared;
      if (prepared.empty()) {
        prepared = fs::temp_directory_path() / ("dl_cutprep_" + std::to_string(::getpid()));
        fs::remove_all(prepared, ec);
        const char* src = std::getenv("DYELAB_SOURCE");
        ASSERT_NE(src, nullptr) << "DYELAB_SOURCE names no source tree";
        prepare::Result r;
        ASSERT_TRUE(prepare::Prepare(prepared, fs::path(src) / "catalog", r)) << (r.problems.empty() ? "" : r.problems.front());
        std::atexit([] {
          std::error_code e;
          fs::remove_all(prepared, e);
        });
      }
      // The station roots only for a row that writes into them (they hold most of the bytes).
      const bool stations = std::string(row.modelled).rfind("stations", 0) == 0;
      fs::create_directories(root_);
      for (const auto& e : fs::directory_iterator(prepared))
        if (stations || e.path().filename() != "stations")
          fs::copy(e.path(), root_ / e.path().filename(), fs::copy_options::recursive);
    } else {
      fs::create_directories(root_);
    }
    files::SetRoot(root_);
    for (const char* f : {"c:\\roroza", "c:\\hub\\data"}) files::MkDir(f);
    ::sync();
    app_->ClearMessages();
    told_.clear();
    kept_.clear();
  }

  fs::path base_;
  PowerCut* pc_ = nullptr;
  std::vector<std::pair<std::string, long>> told_;
  std::vector<std::string> faults_;
  long lost_ = 0;
  std::string where_;
};

TEST_P(ProgramCuts, EveryFileOpensEveryRecordOldOrNewNothingToldDoneLost) {
  const Row row = Rows()[GetParam()];
  SCOPED_TRACE(row.name);
  // A first run without cuts counts the moments of the work and where it told items done.
  FreshRoot(row, "count");
  row.setUp(*this);
  long moments = 0;
  std::vector<long> toldAt;
  {
    PowerCut pc(root_ / row.modelled);
    pc_ = &pc;
    row.work(*this);
    moments = pc.moments();
    pc_ = nullptr;
  }
  for (const auto& [item, m] : told_) toldAt.push_back(m);
  master_.reset();
  hub_.reset();
  ASSERT_FALSE(told_.empty()) << "the work told nothing done";
  qc_.reset();
  quillo_.reset();

  // The moments cut: all of them when they are few or in the long runs; else every k-th one
  // and those around each item told (the last call before it and the first after).
  const long budget = 30;
  const long k = LongRun() ? 1 : std::max(1L, (moments + budget - 1) / budget);
  std::set<long> chosen;
  std::mt19937 pick(static_cast<unsigned>(std::random_device{}()));
  for (long m = 1; m <= moments; ++m)
    if (m % k == 0) chosen.insert(m);
  for (long t : toldAt)
    for (long m = t - 1; m <= t + 1; ++m)
      if (m >= 1 && m <= moments) chosen.insert(m);

  FreshRoot(row, "work");
  row.setUp(*this);
  struct Cut {
    fs::path dir;
    long moment;
    const char* how;
  };
  std::vector<Cut> cuts;
  {
    PowerCut pc(root_ / row.modelled);
    pc_ = &pc;
    const auto cutAt = [&](long m) {
      if (m <= moments && !chosen.count(m)) return;
      // Each a random part or tear; the long runs take more of them at each moment.
      std::vector<std::pair<PowerCut::Outcome, const char*>> hows = {{PowerCut::Outcome::kSynced, "synced only"},
                                                                     {PowerCut::Outcome::kSubset, "a part kept"},
                                                                     {PowerCut::Outcome::kTorn, "torn at a sector"}};
      if (LongRun())
        hows.insert(hows.end(), {{PowerCut::Outcome::kSubset, "another part kept"},
                                 {PowerCut::Outcome::kSubset, "a third part kept"},
                                 {PowerCut::Outcome::kTorn, "torn elsewhere"}});
      int n = 0;
      for (const auto& [how, words] : hows) {
        const fs::path dir = base_ / ("cut" + std::to_string(m) + "-" + std::to_string(n++));
        pc.CutInto(dir, how, static_cast<uint64_t>(pick()));
        cuts.push_back({dir, m, words});
      }
    };
    pc.OnMoment(cutAt);
    row.work(*this);
    pc.OnMoment({});
    cutAt(pc.moments() + 1);
    pc_ = nullptr;
    master_.reset();
    hub_.reset();
    qc_.reset();
    quillo_.reset();
    std::set<std::string> all;
    for (const auto& [item, m] : told_) all.insert(item);

    // Each cut as the program finds it at its start. The model stays while they are read: it
    // gives the cut's files the numbers they had. A modelled folder of a prepared root is put
    // in the place of the live one while its cut is read.
    const fs::path live = root_ / row.modelled, aside = root_ / (std::string(row.modelled) + ".live");
    for (const Cut& cut : cuts) {
      std::set<std::string> told;
      for (const auto& [item, m] : told_)
        if (m < cut.moment) told.insert(item);
      if (*row.modelled) {
        fs::rename(live, aside);
        fs::rename(cut.dir, live);
        files::SetRoot(root_);
      } else {
        files::SetRoot(cut.dir);
      }
      where_ = std::string(cut.how) + " at moment " + std::to_string(cut.moment) + ": ";
      app_->ClearMessages();
      row.check(*this, told, all);
      master_.reset();
      hub_.reset();
      qc_.reset();
      quillo_.reset();
      std::error_code ec;
      if (*row.modelled) {
        fs::remove_all(live, ec);
        fs::rename(aside, live);
      } else {
        fs::remove_all(cut.dir, ec);
      }
    }
    files::SetRoot(root_);
  }
  std::printf("%zu power cuts over %s (%ld moments): %ld reported-done items lost\n", cuts.size(), row.name, moments,
              lost_);
  std::string words;
  for (size_t i = 0; i < faults_.size() && i < 12; ++i) words += faults_[i] + "\n";
  std::string toldWords;
  for (const auto& [item, m] : told_) toldWords += " " + item + " after moment " + std::to_string(m) + ";";
  EXPECT_TRUE(faults_.empty()) << faults_.size() << " faults in " << cuts.size() << " cuts (told:" << toldWords
                               << "), the first:\n" << words;
}

// -- The rows ---------------------------------------------------------------------------------

// Codes whose index keys differ (a key is cut from the first characters of a short code).
const char* const kCodes[] = {"A-STD", "B-STD", "C-STD", "D-STD"};
const int kColours[] = {2500, 4100, 6300, 7700};

void CheckStandards(ProgramCuts& t, const std::set<std::string>& told, const std::set<std::string>& all) {
  t.StartQc();
  t.StartsQuietly("the QC station");
  const auto seen = t.LookAtQc();
  for (const auto& [r, code] : seen.codes) {
    if (!all.count(code) && code != "0-STD") t.Fault("standard " + std::to_string(r) + " is no standard saved (\"" + code + "\")");
    if (seen.count.at(code) > 1) t.Fault("standard " + code + " is listed twice");
  }
  for (size_t s = 0; s < std::size(kCodes); ++s) {
    const auto it = seen.colour.find(kCodes[s]);
    if (it != seen.colour.end() && it->second != kColours[s]) t.Fault("standard " + std::string(kCodes[s]) + " has a torn curve");
  }
  for (const std::string& code : told) {
    if (!seen.count.count(code)) t.Lost("standard " + code + ", told saved, is lost");
    else if (t.QcRow(code) < 0) t.Lost("standard " + code + ", told saved, is not listed");
  }
  t.QcIndexFinds(seen);
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  rows.push_back({"QC standards saved through the save screen", "c/hwexly", true,
                  [](ProgramCuts& t) {
                    t.StartQc();
                    t.SaveStandard("0-STD", 1200);
                    t.Shown();
                  },
                  [](ProgramCuts& t) {
                    for (size_t s = 0; s < std::size(kCodes); ++s) {
                      t.SaveStandard(kCodes[s], kColours[s]);
                      if (t.Shown().empty() && t.QcRow(kCodes[s]) >= 0) t.Tell(kCodes[s]);
                    }
                  },
                  CheckStandards});
  rows.push_back({"QC batches saved through the save screen", "c/hwexly", true,
                  [](ProgramCuts& t) {
                    t.StartQc();
                    t.SaveStandard("A-STD", kColours[0]);
                    t.SaveStandard("B-STD", kColours[1]);
                    ASSERT_TRUE(t.SaveBatch(100, "A-STD"));
                    t.Shown();
                  },
                  [](ProgramCuts& t) {
                    for (int n = 1; n <= 4; ++n) {
                      if (!t.SaveBatch(n, n % 2 ? "A-STD" : "B-STD")) continue;
                      if (t.Shown().empty()) t.Tell("LOT-" + std::to_string(n));
                    }
                  },
                  [](ProgramCuts& t, const std::set<std::string>& told, const std::set<std::string>&) {
                    t.StartQc();
                    t.StartsQuietly("the QC station");
                    const auto seen = t.LookAtQc();
                    if (!seen.batches.count(100)) t.Lost("batch LOT-100, saved before the work, is lost");
                    for (const auto& [b, n] : seen.batches)
                      if (n > 1) t.Fault("batch LOT-" + std::to_string(b) + " is there " + std::to_string(n) + " times");
                    for (const std::string& lot : told)
                      if (!seen.batches.count(std::atoi(lot.c_str() + 4))) t.Lost("batch " + lot + ", told saved, is lost");
                    for (const char* code : {"A-STD", "B-STD"})
                      if (!seen.count.count(code)) t.Fault("standard " + std::string(code) + " is lost");
                    t.QcIndexFinds(seen);
                  }});
  rows.push_back({"QC compaction and index rebuild", "c/hwexly", true,
                  [](ProgramCuts& t) {
                    t.StartQc();
                    for (size_t s = 0; s < std::size(kCodes); ++s) t.SaveStandard(kCodes[s], kColours[s]);
                    for (int n = 1; n <= 6; ++n) ASSERT_TRUE(t.SaveBatch(n, kCodes[n % 4]));
                    t.Shown();
                  },
                  [](ProgramCuts& t) {
                    // Keep the three newest standards, then rebuild the indexes as the main
                    // screen does after a compaction.
                    {
                      delpp d;
                      d.Show();
                      d.Label2[4].SetCaption("3");
                      if (!d.pppjjj() || colorqc::G().CompactionDone != 1) return;
                    }
                    if (!t.Shown().empty()) return;
                    t.Tell("compacted");
                    t.qc_->Command1_Click(2);
                    t.qc_->Command7_Click(1);
                    if (t.Shown().empty()) t.Tell("indexed");
                  },
                  [](ProgramCuts& t, const std::set<std::string>& told, const std::set<std::string>&) {
                    t.StartQc();
                    t.StartsQuietly("the QC station");
                    const auto seen = t.LookAtQc();
                    // The old database, or the new one with the three newest standards.
                    const size_t n = seen.codes.size();
                    if (n != 3 && n != 4) t.Fault(std::to_string(n) + " standards listed: neither database");
                    if (told.count("compacted") && n != 3) t.Lost("the compaction, told done, is undone");
                    for (size_t s = seen.codes.size() == 3 ? 1 : 0; s < std::size(kCodes); ++s)
                      if (!seen.colour.count(kCodes[s]) || seen.colour.at(kCodes[s]) != kColours[s])
                        t.Fault("standard " + std::string(kCodes[s]) + " is lost or torn");
                    for (int n = 1; n <= 6; ++n) {
                      const bool kept = seen.codes.size() == 4 || n % 4 != 0;
                      if (kept && (!seen.batches.count(n) || seen.batches.at(n) != 1))
                        t.Fault("batch LOT-" + std::to_string(n) + " is lost or doubled");
                    }
                    t.QcIndexFinds(seen);
                  }});
  rows.push_back({"the sample-set generator's Save of its swatch recipes", "", false,
                  [](ProgramCuts& t) {
                    files::MkDir("C:\\LINE3");
                    files::MkDir("C:\\MODQZ");
                    // An older, longer file: the Save writes its first 1147 records.
                    atlas::SwatchRecipeRecord old;
                    old.SetCode(1, "ZZ");
                    std::string bytes;
                    for (int i = 0; i < 1500; ++i) bytes.append(reinterpret_cast<const char*>(old.data()), 40);
                    ASSERT_TRUE(files::ReplaceAtomic(atlas::kSwatchRecipePath, bytes));
                    t.kept_["old"] = bytes;
                    t.StartQuillo();
                  },
                  [](ProgramCuts& t) {
                    quillo::KRV02& f = t.quillo_->ShowSecond();
                    f.Command1[2].Click();
                    if (t.Shown().empty() && f.Label1[0].Caption() == "1147") t.Tell("saved");
                    t.kept_["new"] = t.Bytes(atlas::kSwatchRecipePath);
                  },
                  [](ProgramCuts& t, const std::set<std::string>& told, const std::set<std::string>&) {
                    t.StartQuillo();
                    t.StartsQuietly("the sample-set generator");
                    const std::string& old = t.kept_["old"];
                    const std::string& now = t.kept_["new"];
                    int16_t mode = 0, n = 0;
                    GETPUT::SwatchRecipeFile(mode, n);
                    if (mode == GETPUT::kFailed || n != 1500) {
                      t.Fault("the swatch recipes do not open (" + std::to_string(n) + " records)");
                      return;
                    }
                    long fresh = 0;
                    for (int16_t r = 1; r <= n; ++r) {
                      int16_t m = 1, x = r;
                      GETPUT::SwatchRecipeFile(m, x);
                      const std::string got(reinterpret_cast<const char*>(GETPUT::G().Swatch.data()), 40);
                      const size_t at = static_cast<size_t>(r - 1) * 40;
                      const bool isOld = got == old.substr(at, 40), isNew = got == now.substr(at, 40);
                      if (!isOld && !isNew) t.Fault("swatch recipe " + std::to_string(r) + " is torn");
                      fresh += isNew && !isOld ? 1 : 0;
                      if (told.count("saved") && !isNew) {
                        t.Lost("swatch recipe " + std::to_string(r) + ", told saved, is lost");
                        break;
                      }
                    }
                    (void)fresh;
                  }});
  rows.push_back({"the sample-set generator's entry records saved", "", false,
                  [](ProgramCuts& t) {
                    t.StartQuillo();
                    t.quillo_->ShowEntry();
                    t.kept_["old"] = t.Bytes(GETPUT::kEntryPath);
                    t.Shown();
                  },
                  [](ProgramCuts& t) {
                    // Records of 540 bytes: each rewrite in place crosses a sector. Each save
                    // told is kept as the record's bytes it left.
                    quillo::KRV01& e = *t.quillo_->Entry();
                    constexpr size_t kLen = GETPUT::ManualEntryRecord::kLength;
                    int save = 0;
                    for (int k : {2, 3, 2}) {
                      e.Label9[k - 1].Click();
                      ++save;
                      e.Text1[2].SetText(std::to_string(10 * save + k));
                      e.Text1[40].SetText(std::to_string(20 * save + k));
                      e.Command1[2].Click();
                      if (!t.Shown().empty()) continue;
                      const std::string item = std::to_string(k) + "#" + std::to_string(save);
                      t.kept_[item] = t.Bytes(GETPUT::kEntryPath).substr(static_cast<size_t>(k - 1) * kLen, kLen);
                      t.Tell(item);
                    }
                  },
                  [](ProgramCuts& t, const std::set<std::string>& told, const std::set<std::string>&) {
                    t.StartQuillo();
                    t.StartsQuietly("the sample-set generator");
                    constexpr size_t kLen = GETPUT::ManualEntryRecord::kLength;
                    int16_t mode = 0, n = 0;
                    GETPUT::ManualEntryFile(mode, n);
                    if (mode == GETPUT::kFailed || n < 32) {
                      t.Fault("the entry records do not open");
                      return;
                    }
                    const std::string& old = t.kept_["old"];
                    for (int16_t r = 1; r <= n; ++r) {
                      int16_t m = 1, x = r;
                      GETPUT::ManualEntryFile(m, x);
                      const std::string got(reinterpret_cast<const char*>(GETPUT::G().Entry.data()), kLen);
                      const size_t at = static_cast<size_t>(r - 1) * kLen;
                      t.OneOfItsVersions("entry record", r, got, at + kLen <= old.size() ? old.substr(at, kLen) : std::string(kLen, '\0'), told);
                    }
                  }});
  rows.push_back({"the sample-set generator's order file written", "", false,
                  [](ProgramCuts& t) {
                    files::MkDir("C:\\LINE3");
                    t.StartQuillo();
                    t.quillo_->ShowSecond();
                    t.Shown();
                  },
                  [](ProgramCuts& t) {
                    quillo::KRV02& f = *t.quillo_->Second();
                    int n = 0;
                    for (int set : {39, 40, 41}) {
                      f.Label13[set].Click();
                      f.Command1[3].Click();
                      if (t.Shown().empty()) {
                        const std::string bytes = t.Bytes(GETPUT::kOrderPath);
                        t.kept_["order" + std::to_string(++n)] = bytes;
                        t.Tell("order " + std::to_string(n));
                      }
                    }
                  },
                  [](ProgramCuts& t, const std::set<std::string>& told, const std::set<std::string>& all) {
                    t.StartQuillo();
                    std::string path = GETPUT::kOrderPath, bytes;
                    int16_t mode = 0, n = 0;
                    GETPUT::FixedLineFile(mode, n, path);
                    if (mode == GETPUT::kFailed) {
                      if (!told.empty()) t.Lost("the order file, told written, does not open");
                      return;
                    }
                    for (int16_t r = 1; r <= n; ++r) {
                      int16_t m = 1, x = r;
                      GETPUT::FixedLineFile(m, x, path);
                      bytes.append(reinterpret_cast<const char*>(GETPUT::G().Line.data()), records::SampleOrderLine::kLength);
                    }
                    // The file as one of the writes left it whole, the last one told or a later one.
                    size_t which = 0;
                    for (size_t k = 1; k <= all.size(); ++k)
                      if (bytes == t.kept_["order" + std::to_string(k)]) which = k;
                    if (which == 0 && !bytes.empty()) t.Fault("the order file is none written whole");
                    else if (which < told.size()) t.Lost("order " + std::to_string(told.size()) + ", told written, is lost");
                  }});
  // The dye master saved through its editor: records saved anew and one saved over.
  rows.push_back({"the hub's dye master saved through its editor", "c/veskexe/data", false,
                  [](ProgramCuts& t) {
                    for (const char* d : {"c:\\veskexe\\data", "c:\\veskexe\\dat", "c:\\QZ07EXE\\DATM", "c:\\ROROZA2",
                                          "c:\\VESKEXE\\WEXLY", "c:\\zevivaze", "d:\\veskexe\\vbpp"})
                      files::MkDir(d);
                    adppdat::Reset();
                    vbdat::Reset();
                    hollck::Reset();
                    t.PutDye(5, "OLD 5", "D", "%", 1, 21);
                    t.kept_["old"] = t.Bytes(adppdat::DyeMasterPath());
                    t.master_ = std::make_unique<vesk00>();
                    t.master_->OperatorPassword = "4711";
                    t.master_->Show();
                    t.master_->Text1[39].SetFocus();
                    t.master_->Text1[39].SetText("4711");
                    t.master_->Text1[35].SetFocus();
                    t.Shown();
                  },
                  [](ProgramCuts& t) {
                    vesk00& f = *t.master_;
                    constexpr size_t kLen = records::DyeMasterRecord::kLength;
                    int save = 0;
                    for (int r : {5, 6, 5}) {
                      f.Label2_Click(r - 1);
                      ++save;
                      f.Text1[0].SetText("DYE " + std::to_string(r) + "-" + std::to_string(save));
                      f.Text1[1].SetText(std::to_string(save));
                      f.Text1[2].SetText(std::to_string(10 + save));
                      f.Text1[9].SetText("D");
                      f.Text1[10].SetText("%");
                      f.Text1[13].SetText("Name " + std::to_string(save));
                      f.Command1[0].Click();
                      if (!t.Shown().empty() || f.Label1[12].Caption() != std::to_string(r + 1)) continue;
                      const std::string item = std::to_string(r) + "#" + std::to_string(save);
                      t.kept_[item] = t.Bytes(adppdat::DyeMasterPath()).substr(static_cast<size_t>(r - 1) * kLen, kLen);
                      t.Tell(item);
                    }
                  },
                  [](ProgramCuts& t, const std::set<std::string>& told, const std::set<std::string>&) {
                    // The editor opens on the cut; the records as the hub's module reads them.
                    adppdat::Reset();
                    t.master_ = std::make_unique<vesk00>();
                    t.master_->Show();
                    t.StartsQuietly("the dye master editor");
                    constexpr size_t kLen = records::DyeMasterRecord::kLength;
                    const std::string& old = t.kept_["old"];
                    for (int16_t r = 1; r <= 8; ++r) {
                      int16_t x = r;
                      std::string key;
                      if (!adppdat::DyeMasterFile(1, x, key)) {
                        t.Fault("dye master record " + std::to_string(r) + " does not read");
                        continue;
                      }
                      const std::string got(reinterpret_cast<const char*>(adppdat::G().CurrentDyeMaster.data()), kLen);
                      const size_t at = static_cast<size_t>(r - 1) * kLen;
                      records::DyeMasterRecord blank;
                      const std::string was = at + kLen <= old.size() ? old.substr(at, kLen)
                                                                      : std::string(reinterpret_cast<const char*>(blank.data()), kLen);
                      t.OneOfItsVersions("dye master record", r, got, was, told);
                    }
                  }});
  // The hub's recipe store updated by its save button: new rows and a row saved over. The store
  // is made small beforehand (the hub extends only a store of under 100 records), so that the
  // model's disk holds the hub's folder whole.
  rows.push_back({"the hub's recipe store updated by its save", "c/veskexe", true,
                  [](ProgramCuts& t) {
                    records::JobRecord blank;
                    blank.ClearRecipe(true);
                    std::string store;
                    for (int r = 0; r < 400; ++r) store.append(reinterpret_cast<const char*>(blank.data()), records::JobRecord::kLength);
                    ASSERT_TRUE(files::ReplaceAtomic("c:\\veskexe\\dat\\AD001.DAT", store));
                    t.PutDye(1, "R1", "D", "%", 0.5f, 1);
                    t.StartHub();
                    t.hub_->Label2_Click(0);  // page A
                    t.hub_->Label3_Click(1);  // group 2
                    t.Shown();
                    t.kept_["before"] = t.Bytes("c:\\veskexe\\dat\\AD001.DAT");
                  },
                  [](ProgramCuts& t) {
                    int save = 0;
                    for (int row : {0, 1, 2, 1}) {
                      const std::string code = "ST-" + std::to_string(row) + "-" + std::to_string(++save);
                      t.SaveRecipe(row, code);
                      if (t.Shown().empty() && text::Trim(t.hub_->Label5[row].Caption()) == code) t.Tell(std::to_string(row) + "=" + code);
                    }
                    t.kept_["after"] = t.Bytes("c:\\veskexe\\dat\\AD001.DAT");
                  },
                  [](ProgramCuts& t, const std::set<std::string>& told, const std::set<std::string>&) {
                    // Every record of the store old or new; the nine versions of the rows
                    // saved (records 217-243) as the hub's module reads them; the rows as the
                    // main screen shows them at its start.
                    constexpr size_t kLen = records::JobRecord::kLength;
                    const std::string& before = t.kept_["before"];
                    const std::string& after = t.kept_["after"];
                    int32_t n = 0;
                    adppdat::Reset();
                    adppdat::LocalJobFile(0, n, 1);
                    const std::string bytes = t.Bytes("c:\\veskexe\\dat\\AD001.DAT");
                    if (n != 400 || bytes.size() != before.size()) t.Fault("the store holds " + std::to_string(n) + " records");
                    for (int32_t r = 1; r <= 400 && bytes.size() == before.size(); ++r) {
                      std::string got = bytes.substr(static_cast<size_t>(r - 1) * kLen, kLen);
                      if (r >= 217 && r <= 243) {
                        int32_t x = r;
                        adppdat::LocalJobFile(1, x, 1);
                        got.assign(reinterpret_cast<const char*>(adppdat::G().CurrentJob.data()), kLen);
                      }
                      const size_t at = static_cast<size_t>(r - 1) * kLen;
                      if (got != before.substr(at, kLen) && got != after.substr(at, kLen))
                        t.Fault("store record " + std::to_string(r) + " is torn (\"" + text::Trim(got.substr(0, 30)) + "\")");
                    }
                    t.StartHub();
                    t.StartsQuietly("the hub");
                    t.hub_->Label2_Click(0);
                    t.hub_->Label3_Click(1);
                    std::map<int, std::string> newest;
                    for (const auto& [item, m] : t.ToldInOrder())
                      if (told.count(item)) newest[std::atoi(item.c_str())] = item.substr(item.find('=') + 1);
                    for (const auto& [row, code] : newest) {
                      const std::string shown = text::Trim(t.hub_->Label5[row].Caption());
                      // The last save told, or one after it.
                      bool later = false, reached = false;
                      for (const auto& [item, m] : t.ToldInOrder()) {
                        if (item == std::to_string(row) + "=" + code) reached = true;
                        else if (reached && item == std::to_string(row) + "=" + shown) later = true;
                      }
                      if (shown != code && !later) t.Lost("row " + std::to_string(row + 1) + ", told saved as " + code + ", shows \"" + shown + "\"");
                    }
                  }});
  // The hub sends single rows into the stock-solution machine's fixed slots (records rewritten
  // in place, each across sectors) and appends them to the weighing station's queue.
  // The model's disk holds the station's queue folder.
  struct Station {
    const char* name;
    const char* modelled;
    const char* root;
    const char* share;
  };
  for (const Station st : {Station{"the hub's sends into the stock-solution machine's fixed slots", "stations/kelvb/c/ROROZA",
                                   "stations/kelvb", "KELVB\\C"},
                           Station{"the hub's sends appended to the weighing station's queue", "stations/gantl/c/ROROZA",
                                   "stations/gantl", "GANTL\\C"}}) {
    const std::string share = st.share;
    const bool fixed = share.rfind("KELVB", 0) == 0;
    rows.push_back({st.name, st.modelled, true,
                    [share](ProgramCuts& t) {
                      t.PutDye(1, "R1", "D", "%", 0.5f, 1);
                      t.StartHub();
                      t.hub_->Label2_Click(1);  // page B
                      t.hub_->Label3_Click(2);  // group 3
                      for (int r = 3; r <= 5; ++r) t.SaveRecipe(r, "CUT-" + std::to_string(r));
                      t.Shown();
                      t.kept_["before"] = t.Bytes("\\\\" + share + "\\roroza\\AD000.DAT");
                    },
                    [share](ProgramCuts& t) {
                      for (int r = 3; r <= 5; ++r) {
                        const int rec = t.SendRow(r, share);
                        if (rec > 0) t.Tell("CUT-" + std::to_string(r) + "@" + std::to_string(rec));
                      }
                      t.kept_["after"] = t.Bytes("\\\\" + share + "\\roroza\\AD000.DAT");
                    },
                    [fixed, station = std::string(st.root)](ProgramCuts& t, const std::set<std::string>& told,
                                                                 const std::set<std::string>&) {
                      // The station's own reader, as the station starts on its station root.
                      files::SetRoot(t.root_ / station);
                      std::vector<std::string> recs;
                      if (fixed) {
                        W901::Reset();
                        int16_t n = 0, error = 0;
                        W901::JobQueueFile(0, n, 0, 0, 0, error);
                        if (error != 0 || n != W901::kQueueRecords) t.Fault("the queue does not open (" + std::to_string(n) + " records)");
                        // Every record as the file holds it; those of the page the hub sent
                        // to through the station's own reader besides.
                        const std::string bytes = t.Bytes(W901::kMainQueue);
                        for (size_t at = 0; at + records::JobRecord::kLength <= bytes.size(); at += records::JobRecord::kLength)
                          recs.push_back(bytes.substr(at, records::JobRecord::kLength));
                        for (int16_t r = 240; r <= 250 && r <= n && error == 0; ++r) {
                          int16_t x = r;
                          W901::JobQueueFile(1, x, 0, 0, 0, error);
                          const std::string got(reinterpret_cast<const char*>(W901::G().Job.data()), records::JobRecord::kLength);
                          if (text::Trim(got.substr(0, 30)) != text::Trim(recs[static_cast<size_t>(r - 1)].substr(0, 30)))
                            t.Fault("the station reads record " + std::to_string(r) + " otherwise than the file holds it");
                        }
                        if (error != 0) t.Fault("a queue record does not read");
                      } else {
                        gantl::Reset();
                        int32_t n = 0;
                        a2006dat::JobQueueFile(0, n, 0);
                        if (n < 1) t.Fault("the queue does not open (" + std::to_string(n) + " records)");
                        for (int32_t r = 1; r <= n; ++r) {
                          int32_t x = r;
                          a2006dat::JobQueueFile(1, x, 0);
                          recs.emplace_back(reinterpret_cast<const char*>(gantl::G().QueueJob.data()), records::JobRecord::kLength);
                        }
                      }
                      t.CheckQueue(recs, told);
                    }});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Writers, ProgramCuts, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           std::string n = Rows()[i.param].name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace

namespace {

// The QC station's index rebuild after a compaction that cannot write its indexes says so, and
// the next start makes them again: a search then finds each standard under its new number.
TEST_F(ProgramCuts, AnIndexRebuildThatCannotBeWrittenIsToldAndDoneAtTheNextStart) {
  FreshRoot(Row{"", "c/hwexly", true, {}, {}, {}}, "rebuild");
  StartQc();
  for (size_t s = 0; s < 3; ++s) SaveStandard(kCodes[s], kColours[s]);
  {
    delpp d;
    d.Show();
    d.Label2[4].SetCaption("2");
    ASSERT_TRUE(d.pppjjj());
  }
  Shown();
  EXPECT_TRUE(DAPPP::RebuildNoted());
  const files::testing::SystemCalls saved = files::testing::Calls();
  files::testing::Calls().fdatasync = [](int) {
    errno = EIO;
    return -1;
  };
  qc_->Command1_Click(2);
  files::testing::Calls() = saved;
  const std::vector<std::string> told = Shown();
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told.back().find("The indexes cannot be rebuilt"), std::string::npos) << told.back();
  EXPECT_TRUE(DAPPP::RebuildNoted());

  StartQc();
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(DAPPP::RebuildNoted());
  for (int32_t r = 1; r <= 2; ++r) {
    const std::vector<int32_t> hits = DAPPP::LookupAll("QCA", kCodes[r]);
    EXPECT_NE(std::find(hits.begin(), hits.end(), r), hits.end()) << kCodes[r];
  }
}

}  // namespace

namespace {

// A standard saved while its index key cannot be written: the standard is saved, the operator
// is told, and the next start makes the indexes again, so that a search finds it.
TEST_F(ProgramCuts, AStandardWhoseIndexCannotBeWrittenIsToldAndIndexedAtTheNextStart) {
  FreshRoot(Row{"", "c/hwexly", true, {}, {}, {}}, "index");
  StartQc();
  SaveStandard(kCodes[0], kColours[0]);
  ASSERT_TRUE(Shown().empty());
  const files::testing::SystemCalls saved = files::testing::Calls();
  // Only the index files (under dat\, named after the index) refuse their syncs.
  files::testing::Calls().fdatasync = [](int fd) {
    std::error_code ec;
    const std::string name =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).filename().string();
    if (name.rfind("QCA.", 0) == 0) {
      errno = EIO;
      return -1;
    }
    return ::fdatasync(fd);
  };
  SaveStandard(kCodes[1], kColours[1]);
  files::testing::Calls() = saved;
  const std::vector<std::string> told = Shown();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("The index cannot be written: the record is saved"), std::string::npos) << told[0];
  EXPECT_GE(QcRow(kCodes[1]), 0);
  EXPECT_TRUE(DAPPP::RebuildNoted());

  StartQc();
  Shown();
  EXPECT_FALSE(DAPPP::RebuildNoted());
  for (int32_t r = 1; r <= 2; ++r) {
    const std::vector<int32_t> hits = DAPPP::LookupAll("QCA", kCodes[r - 1]);
    EXPECT_NE(std::find(hits.begin(), hits.end(), r), hits.end()) << kCodes[r - 1];
  }
}

}  // namespace
