// Printer output: the program's printer canvas, finished documents written as PDF files under
// <root>/print/ and, where the data root names a printer (<root>/config/printer.txt, first
// line), sent to that printer through Qt's print support. Paint() draws recorded operations on
// any QPainter, so a picture box on screen shows what the same operations print.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/print/canvas.h"

class QPainter;

namespace print {

// Draws drawing operations with `twipsToDevice` device units per twip, (0, 0) of the surface
// at the painter's origin; operations that draw nothing are passed over. Paper output is
// smoothed; a picture box on screen draws crisp pixels (antialias false).
void Paint(QPainter& painter, const std::vector<const Op*>& drawing, double twipsToDevice,
           bool antialias = true);

// Paper of a print job: orientation 1 portrait, 2 landscape; paper length and width in tenths
// of a millimetre (portrait sizes). Default A4 portrait.
struct PageSetup {
  int orientation = 1;
  int lengthTenthMm = 2970;
  int widthTenthMm = 2100;
  // Printable area in twips as the program sees it (landscape swaps the sides).
  double WidthTwips() const;
  double HeightTwips() const;
};

// Writes the pages of a document as a PDF file (written to a scratch name, then renamed).
// A document without any drawing gives no file and returns false.
bool WritePdf(const std::vector<Op>& ops, const PageSetup& setup, const std::filesystem::path& file);

// Sends the pages of a document to the named printer. False when the printer is unknown or
// the job cannot be started or finished; `why` then says which.
bool SendToPrinter(const std::vector<Op>& ops, const PageSetup& setup, const std::string& printerName,
                   std::string* why = nullptr);

// The program's printer: a Canvas whose EndDoc finishes a print job.
class PrinterCanvas : public Canvas {
 public:
  PrinterCanvas();

  // A finished (ended) document, kept for inspection.
  struct Document {
    std::vector<Op> ops;
    PageSetup setup;
    std::filesystem::path pdf;   // empty when no file was written
    bool sentToPrinter = false;
    std::string printer;       // the printer it was meant for; empty when none is configured
    std::string printerError;  // why it did not reach that printer; empty when it did
  };
  std::vector<Document> documents;  // the most recent ones, oldest first (at most 50)

  // Orientation and paper of this program's print jobs: the document being drawn and the later
  // ones take them (the surface size follows); the printer's own stored settings are not changed.
  void SetOrientation(int orientation);
  void SetPaper(int orientation, int lengthTenthMm, int widthTenthMm);
  const PageSetup& Setup() const { return setup_; }

  // Writes the document to <root>/print/<stamp>-<n>.pdf and, when the data root names a
  // printer, sends it there; a document that does not reach that printer is reported through
  // ReportPrinterFailure. An empty document prints nothing.
  void EndDoc() override;
  // Cancels the document: nothing is written or sent.
  void KillDoc() override;

  // Re-reads the printer name from the data root (DeviceName: that name, or "PDF").
  void Refresh();

 private:
  PageSetup setup_;
};

// The program's printer (one per process).
PrinterCanvas& Printer();
// Makes a fresh printer for the current data root (tests).
void ResetPrinter();

// Name in <root>/config/printer.txt (first line, blanks trimmed); empty when none.
std::string ConfiguredPrinter();

}  // namespace print
