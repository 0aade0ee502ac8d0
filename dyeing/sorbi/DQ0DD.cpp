/*
 * Builds a form that edits one heating program at a time and keeps a single instance of it for the
 * program. Loading and saving both pass through the shared record T().Program: a load reads the
 * file into it and fills the boxes, while a save reads the record afresh, lays the boxes over it
 * and writes it back. After a successful write the pot settings are loaded again.
 */
#include "dyeing/sorbi/DQ0DD.h"

#include <memory>

#include "dyeing/sorbi/op777.h"
#include "dyeing/sorbi/sorbitables.h"
#include "platform/forms/layout.h"
#include "platform/text/text.h"

using namespace sorbi;

namespace {
std::unique_ptr<DQ0DD> g_editor;
}

namespace sorbi {
void ShowProgramEditor() {
  if (!g_editor) g_editor = std::make_unique<DQ0DD>();
  g_editor->Show();
}
// Null until ShowProgramEditor has run once, and again after ResetProgramEditor.
DQ0DD* ProgramEditor() { return g_editor.get(); }
void ResetProgramEditor() { g_editor.reset(); }
}  // namespace sorbi

DQ0DD::DQ0DD() : Form("DQ0DD") {
  SetCaption("升溫程式 Heating programs");
  SetBackColor(7);
  auto label = [](forms::Label& l, int x, int y, int w, const std::string& caption) {
    l.Move(x, y, w, 280);
    l.SetCaption(caption);
    l.SetBackColor(0);
    l.SetForeColor(15);
    l.SetAlignment(forms::vbCenter);
  };
  label(Label1, 240, 240, 1200, "程式編號");
  Text1.Move(1560, 240, 900, 280);
  label(Label3, 240, 660, 600, "段");
  label(Label4, 900, 660, 1200, "分鐘");
  label(Label5, 2160, 660, 1200, "溫度");
  for (int i = 0; i <= 19; ++i) {
    const int y = 980 + 300 * i;
    label(Label2[i], 240, y, 600, std::to_string(i + 1));
    Text2[i].Move(900, y, 1200, 280);
    Text3[i].Move(2160, y, 1200, 280);
  }
  const char* captions[3] = {"讀取", "存檔", "結束"};
  for (int i = 0; i <= 2; ++i) {
    Command1[i].Move(3600, 240 + 600 * i, 1200, 450);
    Command1[i].SetCaption(captions[i]);
  }
  // The program number on top, its twenty segments (minutes, temperature) under it, the
  // buttons beside them.
  using namespace forms::lay;
  // The grid takes its cells row by row, so the three headings come first and each segment then
  // adds its number, minutes and temperature in that order.
  std::vector<Node> segments = {Cell(Label3), Cell(Label4), Cell(Label5)};
  for (int i = 0; i <= 19; ++i) {
    segments.push_back(Cell(Label2[i]).Chars(2));
    segments.push_back(Cell(Text2[i]).Chars(6));
    segments.push_back(Cell(Text3[i]).Chars(6));
  }
  SetLayout(Row({Col({Group("程式 Program", Row({Cell(Label1), Cell(Text1).Chars(4)})), Group("升溫段 Segments", Grid(3, segments))}),
                 Col(Each(Command1))}));
  OnLoad([this] { Form_Load(); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void DQ0DD::Form_Load() {
  CenterOnScreen();
  LoadProgram(1);
}

void DQ0DD::LoadProgram(int n) {
  // A typed 0 or negative number becomes program 1, and Text1 is rewritten to show it.
  if (n < 1) n = 1;
  Program = n;
  Text1.SetText(std::to_string(n));
  // Emptied first, so that segments of the program shown before cannot remain if the read fills
  // nothing.
  T().Program = records::HeatingProgramRecord();
  int16_t mode = 1, record = static_cast<int16_t>(n), error = 0;
  op777::HeatingProgramFile(mode, record, error);
  // Boxes count from 0 and the record's segments from 1: Text2[0] holds the minutes of segment 1,
  // Text2[19] those of segment 20.
  for (int i = 0; i <= 19; ++i) {
    Text2[i].SetText(text::Format(T().Program.Minutes(i + 1), "##0.0"));
    Text3[i].SetText(text::Format(T().Program.Temperature(i + 1), "##0.0"));
  }
}

void DQ0DD::Command1_Click(int i) {
  switch (i) {
    case 0: LoadProgram(static_cast<int>(text::Val(text::Trim(Text1.Text())))); return;
    case 1: {
      // The record as stored, with only its segments changed.
      const int n = Program;
      T().Program = records::HeatingProgramRecord();
      // The target is the program last loaded, not the number in Text1: with 3 loaded and 5 typed
      // but not read, the save goes to record 3.
      int16_t mode = 1, record = static_cast<int16_t>(n), error = 0;
      op777::HeatingProgramFile(mode, record, error);
      for (int k = 0; k <= 19; ++k) {
        T().Program.SetMinutes(k + 1, static_cast<float>(text::Val(text::Trim(Text2[k].Text()))));
        T().Program.SetTemperature(k + 1, static_cast<float>(text::Val(text::Trim(Text3[k].Text()))));
      }
      mode = 2;
      op777::HeatingProgramFile(mode, record, error);
      // A failed write leaves before the pot settings are reloaded; the form stays open with the
      // typed values.
      if (error != 0) {
        forms::MsgBox("升溫程式 " + std::to_string(n) + " 存檔失敗 The program could not be saved", forms::vbExclamation);
        return;
      }
      op777::LoadPotSettings();
      return;
    }
    case 2: Hide(); return;
    default: return;
  }
}
