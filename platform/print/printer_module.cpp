// The printer module: sends painted pages to a printer through Qt's print support.
#include "platform/print/printer_module.h"

#include <QPrinter>
#include <QPrinterInfo>

extern "C" __attribute__((visibility("default"))) const char* dyelab_print_pages(const print::PrinterJob& job) {
  QPrinterInfo info = QPrinterInfo::printerInfo(job.printer);
  if (info.isNull()) return "找不到此印表機 (未安裝或列印伺服器未回應)";
  QPrinter printer(info, QPrinter::HighResolution);
  printer.setFullPage(false);  // (0, 0) is the corner of the printable area
  printer.setPageSize(job.layout.pageSize());
  printer.setPageOrientation(job.layout.orientation());
  printer.setDocName("dyelab");
  QPainter painter;
  if (!painter.begin(&printer)) return "列印工作無法開始";
  const double k = printer.resolution() / 1440.0;
  for (int i = 0; i < job.pages; ++i) {
    if (i > 0 && !printer.newPage()) {
      painter.end();
      return "列印工作中斷";
    }
    job.paint(painter, i, k);
  }
  if (!painter.end() || printer.printerState() == QPrinter::Error) return "列印工作無法送出";
  return nullptr;
}
