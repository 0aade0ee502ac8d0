// vesk00: the editor of the dye and chemical master. Twelve records a page in a list, one
// record in the entry fields, checks on leaving each field, a save that sorts the stock
// solutions, a map of the bottle numbers in use, the four data sets, the fetch of a station's
// master file into the current set and the master list.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/forms.h"

class vesk00 : public forms::Form {
 public:
  vesk00();
  void Layout();

  forms::ControlArray<forms::TextBox> Text1{this, "Text1"};              // 0-19, 35, 39
  forms::ControlArray<forms::Label> Label1{this, "Label1", 0, 22};
  forms::ControlArray<forms::Label> Label2{this, "Label2", 0, 11};        // record numbers of the rows
  forms::ControlArray<forms::Label> Label3{this, "Label3", 0, 143};       // list cells, 12r + c
  forms::ControlArray<forms::Label> Label6{this, "Label6", 0, 54};        // record pages
  forms::ControlArray<forms::Label> Label4{this, "Label4", 0, 191};       // bottle map
  forms::ControlArray<forms::Label> Label5{this, "Label5", 0, 7};         // bottle pages
  forms::ControlArray<forms::Label> Label8{this, "Label8", 0, 3};         // data sets
  forms::ControlArray<forms::CommandButton> Command1{this, "Command1", 0, 3};

  // The hub's operator code (set by the opener before the form is shown).
  std::string OperatorPassword;
  // Computer names of the stations 1 to 4 whose shares hold their master files.
  std::array<std::string, 4> StationNames{};

  // Form state.
  int16_t RecordPage = 0;
  int16_t CurrentRow = 0;
  int16_t BottlePage = 0;
  bool BottleCheckOff = false;      // the bottle-check switch: on skips the bottle checks
  int16_t PriceClicks = 0;
  bool Activated = false;
  std::array<bool, 1537> BottleMarks{};

  void PPUUTT(int16_t mode);
  void COPYSSS();
  void pvbvb();

  void Form_Load();
  void Form_Activate();
  void Command1_Click(int i);
  void Label1_Click(int i);
  void Label2_Click(int k);
  void Label3_Click(int i);
  void Label4_Click(int k);
  void Label5_Click(int k);
  void Label6_Click(int k);
  void Label8_Click(int k);
  void Text1_GotFocus(int i);
  void Text1_KeyDown(int i, int& code, int shift);
  void Text1_KeyPress(int i, int& key);
  void Text1_LostFocus(int i);

  // Master file of data set `set` in the hub, and of station `station` on its share.
  static std::string SetFilePath(int set);
  std::string StationFilePath(int station) const;
  // Station computer names from the installation settings (<root>/config/hollck.txt,
  // "Station1" .. "Station4"); defaults STATION1 .. STATION4.
  static std::array<std::string, 4> InstalledStations();

 private:
  int16_t ShownRecord() const;
  void SetPriceColour();
  void CheckBottle(int i);
};
