// PDF and printer output of recorded canvas operations, through QPainter.
#include "platform/print/print.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QApplication>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/files/files.h"
#include "platform/print/printer_module.h"
#include "platform/text/text.h"

namespace print {

namespace fs = std::filesystem;

namespace {

// The face used when a canvas names none, or names one that is not installed: it carries the
// Chinese characters of the programs' texts.
const char kDefaultFace[] = "WenQuanYi Micro Hei";

// Fonts and painting on a paint device need a GUI application object. A program with windows
// has one; a program or test without one gets an offscreen one here. It is a widget application,
// so that windows opened later in the same process (tests mix prints and windows) can use it.
bool EnsureGuiApp() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app) return qobject_cast<QGuiApplication*>(app) != nullptr;
  static int argc = 3;
  static char a0[] = "dyelab", a1[] = "-platform", a2[] = "offscreen";
  static char* argv[] = {a0, a1, a2, nullptr};
  static QApplication* gui = new QApplication(argc, argv);
  return gui != nullptr;
}

QColor ToQColor(Color c) {
  uint32_t v = c.ToRgb();
  return QColor(static_cast<int>(v & 255), static_cast<int>((v >> 8) & 255),
                static_cast<int>((v >> 16) & 255));
}

Qt::PenStyle PenStyleOf(int drawStyle) {
  switch (drawStyle) {
    case kDrawDash: return Qt::DashLine;
    case kDrawDot: return Qt::DotLine;
    case kDrawDashDot: return Qt::DashDotLine;
    case kDrawDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

QPen PenOf(const Op& op, double k) {
  // A draw width is in screen pixels of 15 twips.
  QPen pen(ToQColor(op.color));
  pen.setWidthF(op.state.drawWidth * 15.0 * k);
  pen.setStyle(PenStyleOf(op.state.drawStyle));
  return pen;
}

QBrush FillOf(const State& s) {
  if (s.fillStyle == kFillSolid) return QBrush(ToQColor(s.fillColor));
  return Qt::NoBrush;
}

QFont FontOf(const State& s, double k) {
  QFont f;
  QStringList faces;
  if (!s.fontName.empty()) faces << QString::fromStdString(s.fontName);
  faces << kDefaultFace;
  f.setFamilies(faces);
  // Points are 20 twips.
  int px = static_cast<int>(s.fontSize * 20 * k + 0.5);
  f.setPixelSize(px < 1 ? 1 : px);
  f.setBold(s.fontBold);
  return f;
}

std::string Stamp() {
  text::DateTime t = text::Now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

QPageLayout LayoutOf(const PageSetup& setup) {
  QPageSize size(QSizeF(setup.widthTenthMm / 10.0, setup.lengthTenthMm / 10.0),
                 QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  return QPageLayout(size, setup.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

struct PrinterState {
  std::unique_ptr<PrinterCanvas> printer;
  int sequence = 0;
};
PrinterState& Module() {
  static PrinterState s;
  return s;
}

}  // namespace

double PageSetup::WidthTwips() const {
  return (orientation == 2 ? lengthTenthMm : widthTenthMm) * 1440.0 / 254.0;
}
double PageSetup::HeightTwips() const {
  return (orientation == 2 ? widthTenthMm : lengthTenthMm) * 1440.0 / 254.0;
}

void Paint(QPainter& p, const std::vector<const Op*>& drawing, double k, bool antialias) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, antialias);
  // The ascent of the font the texts were printed in last: a page prints most of its texts
  // in one font, and measuring it again for each text was most of the text's cost.
  std::optional<QFont> measured;
  double ascent = 0;
  for (const Op* op : drawing) {
    const State& s = op->state;
    double x1 = s.ToTwipsX(op->x1) * k, y1 = s.ToTwipsY(op->y1) * k;
    switch (op->kind) {
      case OpKind::Print: {
        QFont f = FontOf(s, k);
        p.setFont(f);
        p.setPen(ToQColor(op->color));
        if (!measured || *measured != f) {
          ascent = QFontMetricsF(f, p.device()).ascent();
          measured = f;
        }
        // The text's top-left corner is at the current position.
        p.drawText(QPointF(x1, y1 + ascent), QString::fromStdString(op->text));
        break;
      }
      case OpKind::Line: {
        p.setPen(PenOf(*op, k));
        p.drawLine(QPointF(x1, y1), QPointF(s.ToTwipsX(op->x2) * k, s.ToTwipsY(op->y2) * k));
        break;
      }
      case OpKind::Box: {
        p.setPen(PenOf(*op, k));
        p.setBrush(FillOf(s));
        p.drawRect(QRectF(QPointF(x1, y1), QPointF(s.ToTwipsX(op->x2) * k, s.ToTwipsY(op->y2) * k))
                       .normalized());
        p.setBrush(Qt::NoBrush);
        break;
      }
      case OpKind::FilledBox: {
        QRectF r = QRectF(QPointF(x1, y1), QPointF(s.ToTwipsX(op->x2) * k, s.ToTwipsY(op->y2) * k))
                       .normalized();
        p.fillRect(r, ToQColor(op->color));
        break;
      }
      case OpKind::Circle: {
        // The radius is measured in horizontal units, as the platform does.
        double r = s.LengthToTwipsX(op->x2) * k;
        if (r < 0) r = -r;
        p.setPen(PenOf(*op, k));
        p.setBrush(FillOf(s));
        p.drawEllipse(QPointF(x1, y1), r, r);
        p.setBrush(Qt::NoBrush);
        break;
      }
      default:
        break;
    }
  }
  p.restore();
}

bool WritePdf(const std::vector<Op>& ops, const PageSetup& setup, const fs::path& file) {
  auto pages = Pages(ops);
  if (pages.empty() || !EnsureGuiApp()) return false;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  fs::path scratch = file;
  scratch += ".part";
  {
    QPdfWriter writer(QString::fromStdString(scratch.string()));
    writer.setResolution(1440);  // one device unit is one twip
    writer.setPageLayout(LayoutOf(setup));
    writer.setCreator("dyelab");
    QPainter painter;
    if (!painter.begin(&writer)) {
      fs::remove(scratch, ec);
      return false;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) writer.newPage();
      Paint(painter, pages[i], 1.0);
    }
    if (!painter.end()) {
      fs::remove(scratch, ec);
      return false;
    }
  }
  if (fs::file_size(scratch, ec) == 0 || ec) {
    fs::remove(scratch, ec);
    return false;
  }
  // The document is the printer's output: on the disk, under its name, before the caller counts
  // the page as printed.
  if (files::PlaceSynced(scratch, file)) return true;
  fs::remove(scratch, ec);
  return false;
}

namespace {

// The printer module, loaded on first use: the one beside the running program, else the one
// this build made. Null when neither loads.
PrintPagesFunction PrinterModule() {
  static const PrintPagesFunction loaded = []() -> PrintPagesFunction {
    std::vector<std::string> candidates;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back((self.parent_path() / kPrinterModuleName).string());
    candidates.push_back(DYELAB_PRINTER_MODULE);
    for (const std::string& path : candidates) {
      void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!module) continue;
      if (auto* f = reinterpret_cast<PrintPagesFunction>(dlsym(module, kPrintPagesSymbol))) return f;
      dlclose(module);
    }
    return nullptr;
  }();
  return loaded;
}

}  // namespace

bool SendToPrinter(const std::vector<Op>& ops, const PageSetup& setup, const std::string& name,
                   std::string* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  auto pages = Pages(ops);
  if (pages.empty()) return fail("文件沒有頁面");
  if (name.empty()) return fail("沒有設定印表機");
  if (!EnsureGuiApp()) return fail("無法啟動列印");
  const PrintPagesFunction printPages = PrinterModule();
  if (!printPages) return fail("列印支援無法載入");
  PrinterJob job;
  job.printer = QString::fromStdString(name);
  job.layout = LayoutOf(setup);
  job.pages = static_cast<int>(pages.size());
  job.paint = [&](QPainter& p, int page, double k) { Paint(p, pages[static_cast<size_t>(page)], k); };
  if (const char* reason = printPages(job)) return fail(reason);
  return true;
}

std::string ConfiguredPrinter() {
  std::ifstream in(files::Root() / "config" / "printer.txt");
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return text::Trim(line);
}

PrinterCanvas::PrinterCanvas() {
  SetDeviceSize(setup_.WidthTwips(), setup_.HeightTwips());
  ops.clear();
  Refresh();
}

void PrinterCanvas::Refresh() {
  std::string name = ConfiguredPrinter();
  SetDeviceName(name.empty() ? "PDF" : name);
}

void PrinterCanvas::SetOrientation(int orientation) {
  setup_.orientation = orientation == 2 ? 2 : 1;
  SetDeviceSize(setup_.WidthTwips(), setup_.HeightTwips());
}

void PrinterCanvas::SetPaper(int orientation, int lengthTenthMm, int widthTenthMm) {
  if (lengthTenthMm > 0 && widthTenthMm > 0) {
    setup_.lengthTenthMm = lengthTenthMm;
    setup_.widthTenthMm = widthTenthMm;
  }
  SetOrientation(orientation);
}

void PrinterCanvas::EndDoc() {
  if (!Pages(ops).empty()) {
    // The document takes the operations over (a print run of a hundred cards holds tens of
    // thousands of them); the canvas starts on an empty list, as after the end below.
    Document doc;
    doc.ops = std::move(ops);
    ops.clear();
    Op end;
    end.kind = OpKind::EndDoc;
    end.state = st_;
    doc.setup = setup_;
    fs::path dir = files::Root() / "print";
    int& seq = Module().sequence;
    fs::path file;
    std::error_code ec;
    do {
      file = dir / (Stamp() + "-" + std::to_string(++seq) + ".pdf");
    } while (fs::exists(file, ec));
    if (WritePdf(doc.ops, setup_, file)) doc.pdf = file;
    doc.printer = ConfiguredPrinter();
    if (!doc.printer.empty()) {
      doc.sentToPrinter = SendToPrinter(doc.ops, setup_, doc.printer, &doc.printerError);
      if (!doc.sentToPrinter)
        ReportPrinterFailure("印表機 \"" + doc.printer + "\" 無法列印: " + doc.printerError + "。" +
                             (doc.pdf.empty() ? std::string("文件也無法存為 PDF。")
                                              : "文件已存為 " + doc.pdf.string()));
    }
    doc.ops.push_back(std::move(end));
    documents.push_back(std::move(doc));
    if (documents.size() > 50) documents.erase(documents.begin());
  }
  Canvas::EndDoc();
}

void PrinterCanvas::KillDoc() { Canvas::KillDoc(); }

PrinterCanvas& Printer() {
  auto& m = Module();
  if (!m.printer) m.printer = std::make_unique<PrinterCanvas>();
  return *m.printer;
}

void ResetPrinter() {
  auto& m = Module();
  m.printer = std::make_unique<PrinterCanvas>();
  m.sequence = 0;
}

}  // namespace print
