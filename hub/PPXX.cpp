#include "hub/PPXX.h"

#include "hub/adppd_services.h"
#include "hub/adppdat.h"
#include "platform/text/text.h"

PPXX::PPXX() : Form("PPXX") {
  SetDefaultTitle("單名工作 Jobs by name");
  SetCaption("~");
  SetSize(5200, 7600);
  Label2[0].Move(120, 120, 4800, 360);
  for (int a = 1; a <= 12; ++a) {
    Label1[a].SetCaption(std::to_string(a));
    Label1[a].Move(120, 120 + 440 * a, 500, 380);
    Label2[a].Move(700, 120 + 440 * a, 1600, 380);
    Label3[a].Move(2400, 120 + 440 * a, 1600, 380);
  }
  Command1[0].SetCaption("~");
  Command1[1].SetCaption("Cancel");
  Command1[2].SetCaption("Ok");
  for (int i = 0; i <= 2; ++i) Command1[i].Move(120 + 1600 * i, 6000, 1400, 450);
  OnLoad([this] { Form_Load(); });
  OnActivate([this] { Form_Activate(); });
  Label1.OnClick([this](int i) { Label1_Click(i); });
  Command1.OnClick([this](int i) { Command1_Click(i); });
}

void PPXX::Form_Load() { CenterOnScreen(-100); }

void PPXX::Form_Activate() { prints(); }

void PPXX::prints() {
  hollck::Globals& g = hollck::G();
  g.PickedJobRecord = 0;
  std::string name = text::Trim(g.JobListName);
  Label2[0].SetCaption(name);
  for (int a = 1; a <= 12; ++a) {
    Label2[a].SetCaption("");
    Label3[a].SetCaption("");
    Label1[a].SetBackColor(0);
  }
  int16_t record = 0, matches = 0;
  int32_t number = 0;
  auto& matchesText = adppdat::G().JobNameMatches;
  for (auto& m : matchesText) m = std::string(10, ' ');
  adppdat::JobNameIndexFile(2, record, name, number, matches);
  for (int a = 1; a <= 12; ++a) {
    const std::string& e = matchesText[static_cast<size_t>(a - 1)];
    Label2[a].SetCaption(text::Format(text::Val(text::Mid(e, 1, 5)), "0"));
    Label3[a].SetCaption(text::Trim(text::Mid(e, 6, 5)));
  }
  if (matches > 0) Label1_Click(1);
}

void PPXX::Label1_Click(int index) {
  for (int a = 1; a <= 12; ++a) Label1[a].SetBackColor(0);
  Label1[index].SetBackColor(12);
  hollck::G().PickedJobRecord = static_cast<int32_t>(text::Val(Label2[index].Caption()));
}

void PPXX::SOVVV() {
  Command1[0].SetEnabled(false);
  records::JobRecord& job = adppdat::G().CurrentJob;
  for (int p = 0; p <= 23; ++p) {
    Label2[0].SetCaption(text::Format(23 - p, "##0"));
    forms::DoEvents();
    for (int r = 0; r <= 7; ++r) {
      for (int q = 0; q <= 23; ++q) {
        int32_t slot = p * 192 + r * 24 + q + 1;
        adppdat::SlotOrderFile(1, slot);
        std::string digits = adppdat::G().CurrentSlotOrder.Raw(1, 9);
        int m = 0;
        for (char c : digits)
          if (c >= '0' && c <= '9' && c - '0' > m) m = c - '0';
        std::string entry = std::string(30, ' ');
        int32_t number = 0;
        if (m > 0) {
          int32_t rec = p * 1728 + r * 216 + q * 9 + m;
          adppdat::LocalJobFile(1, rec, 1);
          std::string code = std::string(1, static_cast<char>('A' + p)) + text::Format(r + 1, "0") + text::Format(q + 1, "00");
          entry = text::PadRight(job.JobCode(), 30) + code;
          number = rec;
        }
        int16_t record = static_cast<int16_t>(slot), matches = 0;
        adppdat::JobNameIndexFile(1, record, entry, number, matches);
      }
    }
  }
  prints();
}

void PPXX::Command1_Click(int index) {
  switch (index) {
    case 0: SOVVV(); break;
    case 1:
      hollck::G().PickedJobRecord = 0;
      Unload();
      break;
    case 2: Unload(); break;
    default: break;
  }
}
