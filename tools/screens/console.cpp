// tarv: the console's main screen on the simulated controller, and every screen it opens.
#include "console/PP01.h"
#include "console/PP03.h"
#include "console/PP03_windows.h"
#include "console/consolescreens.h"
#include "console/consoletables.h"
#include "console/plsdat.h"
#include "console/plsdat_records.h"
#include "console/pp10b.h"
#include "console/pp10c.h"
#include "common/controllerframe.h"
#include "common/records/jobrecord.h"
#include "common/vbdat.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "platform/qtview/qtview.h"
#include "platform/serial/serial.h"
#include "tools/controllersim/controllersim.h"
#include "tools/controllersim/simdevice.h"
#include "tools/screens/screens.h"

namespace screens {

namespace {

PP01* g_main = nullptr;

// A screen the main screen opens by name.
Screen Opened(const std::string& name) {
  return {name, [name](Session&) {
            consolescreens::Show(name);
            return consolescreens::Find(name);
          }};
}

// A window of the dispensing screen.
Screen FromDispensing(const std::string& name) {
  return {name, [name](Session& s) {
            consolescreens::Show("PP03");
            auto* pp03 = static_cast<PP03*>(consolescreens::Find("PP03"));
            forms::Form& f = pp03->Window(name);
            f.Show();
            return &f;
          }};
}

// Two jobs of sample dyes in the console's queue, as the hub sends them.
void QueueJobs() {
  std::string bytes;
  files::ReadAll(plsdat::kQueueFile, bytes);
  const char* const codes[2][3] = {{"LR-101", "LY-102", "LB-103"}, {"LK-104", "LN-105", "LR-101"}};
  for (int n = 0; n < 2; ++n) {
    records::JobRecord j;
    j.SetJobCode(n == 0 ? "LAB-0001" : "LAB-0002");
    j.SetMaterial("COTTON");
    for (int i = 0; i < 3; ++i) {
      j.SetComponentCode(i + 1, codes[n][i]);
      j.SetAmount(i + 1, text::Format(1.0 / (i + 1), "0.0000"));
      j.SetUnitFlag(i + 1, "%");
      j.SetKindFlag(i + 1, "D");
    }
    for (int k = 1; k <= 15; ++k) j.SetActualAmount(k, "0000000000");
    j.SetGoodsWeight("10");
    j.SetTotalBath("100");
    j.SetLiquorRatio("10");
    j.SetStatus("0000000");
    j.SetTechnician("LAB");
    j.SetDispatchVersion("1");
    bytes.append(reinterpret_cast<const char*>(j.data()), 872);
  }
  files::ReplaceAtomic(plsdat::kQueueFile, bytes);
}

}  // namespace

Program ConsoleScreens() {
  Program p;
  p.name = "tarv";
  p.setUp = [](Session& s) {
    consoletables::Reset();
    plsdat::Reset();
    vbdat::Reset();
    consolescreens::Reset();
    serial::UnplugAll();
    auto& app = s.app();
    auto& sim = s.Make<controllersim::Simulator>([&app] { return app.NowMs() / 1000.0; });
    for (int a = 1; a <= 4; ++a) sim.SetAxisPosition(a, 0);
    serial::Plug(1, std::make_shared<controllersim::SimDevice>(sim));
    for (int port : {2, 3}) serial::Plug(port, std::make_shared<serial::FakePort>());
    s.AtEnd([] {
      consolescreens::Reset();
      g_main = nullptr;
    });
    auto& main = s.Make<PP01>();
    g_main = &main;
    main.Show();
    s.WaitUntil([] { return consoletables::T().HomingStep == 0; }, 5000);
    s.AtEnd([] { serial::UnplugAll(); });
  };
  p.screens.push_back({"PP01", [](Session&) -> forms::Form* {
                         g_main->Show();
                         return g_main;
                       }});
  // The dispensing screen during a run: two queued jobs in the first cups of trays 1 and 3,
  // both trays on, started.
  p.screens.push_back({"PP03", [](Session& s) -> forms::Form* {
                         QueueJobs();
                         consolescreens::Show("PP03");
                         auto* f = static_cast<PP03*>(consolescreens::Find("PP03"));
                         s.Run(200);
                         for (int box : {0, 8}) {
                           f->Text1_GotFocus(box);
                           f->Text1[box].SetText(box == 0 ? "1" : "2");
                           f->Text1_LostFocus(box);
                         }
                         f->Label28_Click(0);
                         f->Label28_Click(2);
                         f->Command3_Click(0);
                         // Before the first cup: the balance's message panel (drawn over the
                         // trays while it blinks) is not up yet.
                         s.Run(300);
                         return f;
                       }});
  // The dispensing screen with the message panel of balance 1 up (a balance that does not
  // settle) and the one of balance 2 (a cup to place), every line told lost and two faults.
  p.screens.push_back({"PP03-messages", [](Session& s) -> forms::Form* {
                         consolescreens::Show("PP03");
                         auto* f = static_cast<PP03*>(consolescreens::Find("PP03"));
                         f->PCLS(1, 6, 12, 1);
                         f->PCLS(1, 1, 12, 2);
                         consoletables::T().LineWords = controllerframe::LostLineText(1) + "; " +
                                                        PP01::BalanceLostText(2) + "; " + PP01::BalanceLostText(3);
                         // The run's faults beside the trays: a job not finished, a card not printed.
                         f->NoticeWords[1] = "not finished: LAB-0001  (E1 0.12/0.20 g)";
                         PP03shared::S().CardWords = "card not printed  0000001000002  (tried again)";
                         s.Run(100);
                         return f;
                       }});
  // The main screen with every line told lost and a card printer start that failed: the run
  // state's words wrap inside their label beside the drip times.
  p.screens.push_back({"PP01-lines", [](Session& s) -> forms::Form* {
                         consoletables::T().LineWords = controllerframe::LostLineText(1) + "; " +
                                                        PP01::BalanceLostText(2) + "; " + PP01::BalanceLostText(3);
                         PP03shared::S().CardWords = "card not printed  0000001000002  (tried again)";
                         g_main->Show();
                         s.Run(100);
                         return g_main;
                       }});
  for (const char* n : {"PP09", "pp04", "pp05", "PP06", "PP08", "PP95", "PP120B", "ppw7", "pp10", "tres", "PP11"})
    p.screens.push_back(Opened(n));
  // The job status window shows the job of a queue record (it closes at once without one).
  p.screens.push_back({"PP02", [](Session& s) -> forms::Form* {
                         PP03shared::S().StatusJobRecord = 1;
                         forms::Form* f = FromDispensing("PP02").show(s);
                         s.Run(200);   // its timer shows the job
                         return f;
                       }});
  for (const char* n : {"DD120", "PP67"}) p.screens.push_back(FromDispensing(n));
  // The accuracy log with a full page and more: wide stamps, targets and deviations.
  p.screens.push_back({"ddadd", [](Session& s) -> forms::Form* {
                         files::MkDir("c:\\veskexe\\dat");
                         files::RecordFile log(plsdat::kAccuracyLogFile, records::AccuracyLogRecord::kLength);
                         for (int n = 1; n <= 100; ++n) {
                           records::AccuracyLogRecord r;
                           r.SetStamp(312359 - n);
                           r.SetBottle(static_cast<int16_t>(n % 120 + 1));
                           r.SetDrips(static_cast<int16_t>(1000 + 37 * n));
                           r.SetTarget(n % 7 == 0 ? 1250.75f : 2.5f * static_cast<float>(n));
                           r.SetError(0.03f + 0.01f * static_cast<float>(n % 20));
                           log.Write(n, r.data());
                         }
                         auto& f = s.Make<ddadd>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"pp10b", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<pp10b>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"pp10c", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<pp10c>();
                         f.Show();
                         return &f;
                       }});
  p.screens.push_back({"StandIn", [](Session& s) -> forms::Form* {
                         auto& f = s.Make<consolescreens::StandIn>("PP99");
                         f.Show();
                         return &f;
                       }});
  return p;
}

}  // namespace screens
