// Listp: the job management print. Prints the hub's recipes as cells on a page, one job a
// cell, every item placed by the values of one of 16 layout sets kept in AD002.DAT; the same
// run draws a full-scale preview on the form.
#pragma once
#include <cstdint>

#include "hub/layoutprint.h"

class Listp : public layoutprint::LayoutForm {
 public:
  Listp();

  // 0 shows the preview area and runs the print over PrintRowRecords; 1 hides the preview.
  void PUTPP(int16_t mode) override;
  // Draws the job in CurrentJob as one cell with its origin at (cellX, cellY).
  void ppkkkk(int32_t cellX, int32_t cellY);
  void pvbvb();

  void Layout();
  void Form_Activate() override;
  void Command1_Click(int i) override;
  void Label1_Click(int i) override;
  void Label2_Click(int i) override;

  static int16_t RecordOfValue(int set, int i) { return static_cast<int16_t>(201 + 200 * set + i); }

 protected:
  int16_t RecordOf(int set, int i) const override { return RecordOfValue(set, i); }
};
