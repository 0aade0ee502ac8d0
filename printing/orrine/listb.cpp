/*
 * Reads and writes the files behind the print queue and works out stock quantities, with one State
 * object as the common buffer. A read leaves its record in that state and the caller picks it up
 * through G(), so a later read of the same kind replaces it. LoadTicketLayout turns numbered
 * settings into the layout, and LineDispenseAmount finds the master record with DyeMasterFile
 * before it computes with StockAmount.
 */
#include "printing/orrine/listb.h"

#include <algorithm>
#include <cctype>

#include "common/plsdatfiles.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace listb {
namespace {

State g_state;

std::string Upper(std::string s) { return text::UCase(text::Trim(s)); }

// Leading number of the first n characters of record `record` of file 80, rounded.
double SettingValue(int16_t file, int16_t record, size_t n) {
  // The buffer is cleared first so that a read that fills nothing cannot return the number of the
  // setting read before.
  int16_t mode = 1;
  g_state.Setting = records::NumberedSettingRecord{};
  NumberedSettingFile(mode, record, file);
  return text::Val(text::Left(g_state.Setting.Text20(), n));
}

}  // namespace

State& G() { return g_state; }
// Also puts the layout back to its defaults, so LoadTicketLayout has to run again afterwards.
void Reset() { g_state = State{}; }

std::string QueuePath(int queue) { return std::string(kQueueFolder) + "\\no" + text::Format(queue, "00") + ".DAT"; }

void PrintQueueFile(int16_t& mode, int16_t& record, int16_t& queue, int16_t& failed) {
  failed = 0;
  const std::string path = QueuePath(queue);
  constexpr size_t kLen = records::PrintTicketRecord::kLength;
  if (mode == 3) {
    if (files::Exists(path) && !files::DeleteFile(path)) failed = 1;
    return;
  }
  if (mode == 2) {
    if (record < 1) return;
    files::RecordHandle f = files::RecordFile(path, kLen).Use(true, true);
    if (!f.ok() || !f.Write(record, g_state.Ticket.data(), records::PrintTicketRecord{}.data())) failed = 1;
    return;
  }
  // In mode 1 a missing file leaves the ticket buffer as it was and failed at 0, so check the
  // count before reading.
  if (!files::Exists(path)) {
    if (mode == 0) record = 0;
    return;
  }
  files::RecordHandle f = files::RecordFile(path, kLen).Use();
  if (!f.ok()) {
    failed = 1;
    return;
  }
  const long n = f.Count();
  if (mode == 0) {
    record = files::Clip16(n);
  } else if (mode == 1 && record > 0) {
    records::PrintTicketRecord blank;
    if (!files::ReadInto(f, record, g_state.Ticket, blank.data())) failed = 1;
  }
}

bool PairNameAllowed(const std::string& rawName) {
  // The bytes are taken as unsigned: the high bytes of double-byte characters would be negative in
  // a signed char and fail the test for control characters.
  for (unsigned char c : rawName)
    if (c < 32 || c == 127 || c == '\\' || c == '/' || c == ':') return false;
  return rawName.find("..") == std::string::npos;
}

void TicketHistoryFile(int16_t mode, int32_t& record, const std::string& rawName) {
  if (!PairNameAllowed(rawName)) {
    if (mode == 0) record = 0;
    return;
  }
  const std::string name = text::FromCp950(rawName);
  const std::string qz = std::string(kPairFolder) + "QZ" + name + ".dat";
  const std::string bb = std::string(kPairFolder) + "BB" + name + ".dat";
  // A missing file counts no records.
  auto count = [](const files::RecordHandle& f) -> long { return f.ok() ? f.Count() : 0; };
  const files::RecordHandle fq = files::RecordFile(qz, 640).Use();
  const long n = count(fq);
  if (mode == 0) {
    record = static_cast<int32_t>(n);
    return;
  }
  if (mode != 1 || record < 1) return;
  // A number beyond the end of a file gives an empty ticket, never the record read before.
  records::DispenseHistoryRecord h;
  // Empty amounts make an empty ticket print no component lines, because PRINT5 skips a line whose
  // amount is not above 0.
  for (int l = 1; l <= 15; ++l) h.SetAmount(l, "");
  records::DispenseHistoryAmountsRecord a;
  if (record <= n) files::ReadInto(fq, record, h, nullptr);
  const files::RecordHandle fb = files::RecordFile(bb, 60).Use();
  if (record <= count(fb)) files::ReadInto(fb, record, a, plsdatfiles::Zeros<60>());
  g_state.History = h;
  g_state.Amounts = a;
}

bool NumberedSettingFile(int16_t& mode, int16_t& record, int16_t& file) {
  return numberedsettings::NumberedSettingFile(numberedsettings::Program::QueueServer, mode, record, file,
                                               g_state.Setting);
}

void LoadTicketLayout() {
  TicketLayout L;
  auto v = [](int record, size_t n) { return text::CLng(SettingValue(80, static_cast<int16_t>(record), n)); };
  auto i16 = [](int32_t x) { return static_cast<int16_t>(std::clamp<int32_t>(x, -32768, 32767)); };
  for (int k = 1; k <= 7; ++k) {
    // Each header item owns four records in the order size, x, y, colour; item 2 reads records 5
    // to 8 and item 7 ends at 28.
    L.HeaderSize[k] = v(4 * k - 3, 7);
    int32_t x = v(4 * k - 2, 7), y = v(4 * k - 1, 7), c = v(4 * k, 7);
    if (x < 30000) L.HeaderX[k] = i16(x);
    if (y < 30000) L.HeaderY[k] = i16(y);
    if (c >= 0 && c <= 14) L.HeaderColour[k] = i16(c);
  }
  L.LineStep = i16(v(29, 4));
  L.LineSize = i16(v(30, 4));
  L.LineColour = i16(v(31, 4));
  L.FirstLineY = i16(v(32, 4));
  L.CodeX = i16(v(33, 4));
  L.AmountX = i16(v(34, 4));
  L.UnitX = i16(v(35, 4));
  L.KindX = i16(v(36, 4));
  L.DateX = i16(v(37, 4));
  L.MinLines = std::clamp<int32_t>(v(40, 7), 3, 30);
  L.AmountSource = v(41, 1) == 9 ? 0 : 1;
  L.TicketsPerPage = i16(v(42, 2));
  // With a limit of 0, printt would start a new page after each of the fifteen slots, even the
  // empty ones.
  if (L.TicketsPerPage <= 0) L.TicketsPerPage = 10;
  L.FlowMode = v(43, 1) > 1 ? 2 : 1;
  L.TicketStep = v(45, 6);
  if (L.TicketStep <= 0) L.TicketStep = 2000;
  L.OffsetX = v(46, 7);
  L.OffsetY = v(47, 7);
  L.PageStep = v(48, 7);
  L.StockX = i16(v(61, 4));
  g_state.Layout = L;
  float m = static_cast<float>(SettingValue(44, 28, 6));
  g_state.MinimumQuantity = (m < 1 || m > 10) ? 4.0f : m;
}

int16_t DyeMasterFile(const std::string& key) {
  // Each record tried goes into the shared buffer, so after a failed search it holds record 264;
  // use the buffer only when the result is not 0.
  const std::string k = Upper(key);
  const files::RecordHandle f = files::RecordFile(kDyeMasterPath, records::DyeMasterRecord::kLength).Use();
  for (int r = 1; r <= 264; ++r) {
    records::DyeMasterRecord d;
    f.Read(r, d.data(), plsdatfiles::Zeros<256>());
    g_state.DyeMaster = d;
    if (Upper(d.Code()) == k) return static_cast<int16_t>(r);
  }
  return 0;
}

// Both branches reduce to base * amount / concentration apart from rounding; the caller chooses
// the base. Base 100, amount 2 and concentration 1 give 200. The concentration must not be 0, and
// LineDispenseAmount passes only values above 0.
float StockAmount(bool auxiliary, float base, float concentration, float amount) {
  if (auxiliary) return base * amount / 100.0f * (100.0f / concentration);
  float d = base / 1000.0f / 100.0f * amount;
  return d / (concentration / 100.0f) * 1000.0f;
}

float LineDispenseAmount(const std::string& code, float amount, float goods, float total) {
  std::string key = text::Left(text::Trim(code) + std::string(12, ' '), 12);
  if (DyeMasterFile(key) == 0) return 0;
  const records::DyeMasterRecord& m = g_state.DyeMaster;
  std::string calc = m.CalculationKind();
  // A calculation kind of A or D overrides the record's own kind, and so decides between total
  // bath and goods weight as the base.
  std::string type = (calc == "A" || calc == "D") ? calc : m.Kind();
  const bool auxiliary = type == "A";
  const float base = auxiliary ? total : goods;
  const float divisor = text::Trim(m.Unit()) == "%" ? 1.0f : 10.0f;
  float quantity = 0;
  for (int j = 1; j <= 6; ++j) {
    float c = m.Concentration(j);
    if (j >= 5) {
      int16_t bottle = m.Bottle(j);
      if (!(c >= 0 && c <= 100 && bottle >= 1 && bottle <= 1000)) c = 0;
    }
    // The negated range test turns a NaN into 0 as well.
    if (!(c >= 0 && c <= 1000)) c = 0;
    if (c > 0) {
      // With goods 100, amount 0.2, unit % and concentrations 10 and 1, the first entry gives 2,
      // below a minimum of 4, and the second gives 20 and ends the search.
      quantity = StockAmount(auxiliary, base, c, amount) / divisor;
      if (quantity >= g_state.MinimumQuantity) break;
    }
  }
  return quantity;
}

}  // namespace listb
