// hadr: the serial reading-device table tool. Started by the hub with "P" (ignored); ends with
// the hand-back signal in slot 100 of c:\veskexe\vbpp\HADR.DAT.
#include "platform/qtview/qtview.h"
#include "service/hadr/HADR.h"

int main(int argc, char** argv) {
  qtview::QtApp app(argc, argv);
  HADR form;
  form.Show();
  return app.Run();
}
