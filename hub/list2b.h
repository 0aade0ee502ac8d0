// list2b: the colour-library print. Prints a range of records of one library year as cells on
// a page, every item placed by the values of one of 30 layout sets kept in AD002b.DAT.
#pragma once
#include <cstdint>

#include "hub/layoutprint.h"

class list2b : public layoutprint::LayoutForm {
 public:
  list2b();

  int32_t FirstRecord = 0;
  int32_t LastRecord = 0;
  int16_t PreviewShown = 0;

  void PUTPP(int16_t mode) override;
  // Draws the record in CurrentLibraryRecord as one cell with its origin at (cellX, cellY).
  void ppkkkk(int32_t cellX, int32_t cellY);
  void pvbvb();

  void Layout();
  void Form_Activate() override;
  void Command1_Click(int i) override;
  void Label1_Click(int i) override;
  void Label2_Click(int i) override;

  static int16_t RecordOfValue(int set, int i) { return static_cast<int16_t>(210 * set + 1 + i); }

 protected:
  int16_t RecordOf(int set, int i) const override { return RecordOfValue(set, i); }
  void AfterGetput() override { forms::DoEvents(); }
};
