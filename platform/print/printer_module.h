// What a program hands to the printer module: the module holds Qt's print support, which a
// program loads only when it sends a document to a printer, so that no start pays for mapping
// and relocating it (print.cpp, SendToPrinter).
#pragma once

#include <QPageLayout>
#include <QPainter>
#include <QString>

#include <functional>

namespace print {

struct PrinterJob {
  QString printer;       // the printer's name
  QPageLayout layout;    // paper and orientation
  int pages = 0;
  // Paints page `page` (from 0) at `k` device units a twip.
  std::function<void(QPainter& p, int page, double k)> paint;
};

// The module's one function: nullptr once the job went to the printer, else why it did not.
using PrintPagesFunction = const char* (*)(const PrinterJob& job);
inline constexpr char kPrintPagesSymbol[] = "dyelab_print_pages";
inline constexpr char kPrinterModuleName[] = "dyelab-printer.so";

}  // namespace print
