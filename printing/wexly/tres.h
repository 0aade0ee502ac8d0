// Form tres of the history browser wexly: the card window of the card printer (common/cardprint)
// on the browser's own history set, with the recipe price of the shown record, a search by code
// prefix, a selection of up to 100 records that a print run prints in the order they were
// chosen, and a watched history file into which single records are copied.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/cardprint/tres.h"

namespace wexly {

class tres : public ::tres {
 public:
  tres();

  forms::Timer Timer1{this, "Timer1"};
  // The watched file's poll: the program asks for 1 ms, which the timers of the desktop it was
  // made for served at their resolution of about 16 ms; so often the poll opens the file (it
  // may lie on a share), and each poll's open is counted.
  static constexpr int kWatchIntervalMs = 16;
  long WatchedFileOpens = 0;

  // Slots 1..100 of selected record numbers; 0 marks a free slot.
  std::array<int32_t, 101> SelectedRecords{};

  void Form_Load() override;
  // Recipe price of the shown record from the dye master, into total.
  void code(float& total);
  void Label8_Click(int index);
  void Timer1_Timer();
  void Command1_Click(int index) override;
  void Label7_Click(int index) override;
  void Label15_Click(int index) override;
  void Text2_KeyPress(int index, int& key) override;
  void Text2_LostFocus(int index) override;

  // The watched file's path as the boxes give it (folder \ name).
  std::string WatchedPath() const;
  // A watched path the browser may open: a drive or share path (kept inside the data root or a
  // configured share by the file layer) without "..", control characters or a relative start.
  static bool WatchedPathAllowed(const std::string& path);

  // The folders the browser makes at start-up.
  static const std::vector<std::string>& StartFolders();

 protected:
  void HistoryFile(int16_t mode, int32_t& record, const std::string& name) override;
  records::DispenseHistoryRecord& HistoryBuffer() override;
  records::DispenseHistoryAmountsRecord& AmountsBuffer() override;
  bool LayoutFile(int16_t mode, int16_t& record, const std::string& name) override;
  records::PrintLayoutRecord& LayoutBuffer() override;
  double WeightHundredths(bool weighed, int line) override;
  int AmountTextColour() const override { return 15; }
  void AfterRecordLines() override;
  void MonthChosen() override;
  void AfterList() override;
  bool SearchMatches(const std::string& code, const std::string& key) const override;
  std::vector<int32_t> RunRecords(int32_t first, int32_t last) override;
  void DrawCardExtras(cardprint::CardPen& pen) override;

 private:
  void ColourRows();
  int32_t SelectionCount() const;
};

}  // namespace wexly
