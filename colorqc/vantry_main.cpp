// vantry: the colour QC station. Its main screen NEQCA lives for the whole run.
#include <cstdio>
#include <string>

#include "colorqc/NELIST.h"
#include "colorqc/NEQCA.h"
#include "colorqc/TOTOTO.h"
#include "colorqc/lch555.h"
#include "platform/launch/launch.h"
#include "platform/qtview/qtview.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  if (!launch::HoldInstanceLock("vantry")) {
    const std::string text = launch::AlreadyRunningText("vantry");
    std::fprintf(stderr, "%s\n", text.c_str());
    forms::MsgBox(text, forms::vbOKOnly | forms::vbExclamation, "vantry");
    return 1;
  }
  // The transfer dialog opens the analysis after an import.
  TOTOTO::ShowAnalysis() = [] {
    lch555 analysis;
    analysis.Show(forms::vbModal);
  };
  // The analysis form's report command opens the QC result list.
  lch555::OpenReport() = [] { ShowResultList(); };
  NEQCA main;
  main.Show();
  return app.Run();
}
