// delpp: the compaction dialog. The user chooses a share of the oldest standards to drop; a
// run writes the newest standards, their detail lists, the batch entries of those details and
// every curve they reach into renumbered copies (QC60k.qzs ... in NEQC\DAT), and only when all
// four copies are complete replaces the database files with them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

class delpp : public forms::Form {
 public:
  delpp();
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 14};
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 8};
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 2};

  void Form_Load();
  void Form_Activate();
  void vbdatp();
  void paaa();
  void Label1_Click(int index);
  void Command1_Click(int index);
  // The run; false when it stopped before replacing anything (the reason was shown).
  bool pppjjj();

  bool Running() const { return running_; }
  // Run counters: standards, details, batch entries and curves written.
  int32_t i = 0, j = 0, k = 0, l = 0;

  static std::string CompactedPath(const char* name);   // QcRootFolder\NEQC\DAT\<name>

 private:
  void Layout();
  bool Details(int32_t first, int32_t& newFirst);
  bool Entries(int32_t first, int32_t& newFirst);
  bool CopyCurve(int32_t& ref);
  bool Fail(const std::string& why);
  void Repaint();
  // A progress count for Label2(label), shown at the next repaint; ShowCounts shows them now.
  void ShowCount(int label, long count);
  void ShowCounts();
  struct Pending {
    int label = -1;
    long count = 0;
  };
  Pending pending_[4];
  int sinceRepaint_ = 0;
  double lastRepaint_ = 0;
  bool running_ = false;
  struct Out;
  Out* out_ = nullptr;
};
