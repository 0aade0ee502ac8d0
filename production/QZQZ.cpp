/*
 * Reads and writes the machine's small numbered record files and fills the tables behind
 * prodtables::T() from them. ConfigStoreFile moves one 20-character row at a time between a file
 * and the shared ConfigStoreRow, and the helpers ReadRow, StoreNumber and PutStoreText wrap it.
 * LoadMachineConfig calls them in a fixed order, replacing missing values by defaults and limiting
 * the others, with a shorter path for the two-unit machine. The rest keeps the pipe-hole and
 * calibration-history files, saves the balance weights, switches the outputs off and checks the
 * water and tank state.
 */
#include "production/QZQZ.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "production/ADCC.h"
#include "production/DRAW3.h"
#include "production/noyes.h"
#include "production/prodtables.h"

namespace QZQZ {

namespace {
// One buffer per kind of row: the next read or write replaces ConfigStoreRow, so a caller must
// copy what it wants to keep. ReadRow returns such a copy.
State g_state;
constexpr size_t kRow = 20;

// Pads 7 to 07 and leaves longer numbers as they are.
std::string TwoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// The number in the first n bytes of a row.
double NumberIn(const std::string& row, size_t n, size_t from = 1) { return text::Val(text::Mid(row, from, n)); }

// Raw row text as the program reads it (code page 950 turned into UTF-8 per row).
std::string ReadRow(int16_t store, int16_t row) {
  // Copies, because ConfigStoreFile takes references. A failed read gives 20 blanks, which count
  // as 0 in the loaders and so lead to their defaults.
  int16_t op = 1, r = row, s = store;
  if (!ConfigStoreFile(op, r, s)) return std::string(kRow, ' ');
  return g_state.ConfigStoreRow;
}

int16_t Whole(double v) { return text::CInt(v); }
}  // namespace

State& G() { return g_state; }
// Replaces the whole state, line number and folders included, so these must be set again before a
// path is asked for.
void Reset() { g_state = State{}; }

std::string StoreFolder() {
  return g_state.LineNumber >= 2 && !g_state.UnitBaseFolder.empty() ? g_state.UnitBaseFolder : g_state.BaseFolder;
}

std::string ConfigStorePath(int16_t store) {
  return StoreFolder() + "\\DATM\\No." + std::to_string(g_state.LineNumber) + "_" + TwoDigits(store + 1) + ".DAT";
}

// Number of blank rows a new file starts with; 0 leaves it empty. It is no upper limit: store 57
// starts with 140 rows, yet its rows up to 232 are used.
int16_t ConfigStoreCreatedRows(int16_t store) {
  // The two-unit machine has no pipe locks, saved weights or window row of the pipe map.
  if (TwoUnit() && (store == 20 || store == 23 || store == 78)) return 0;
  switch (store) {
    case 11: return 160;
    case 20: return 12;
    case 21: return 100;
    case 22: return 160;
    case 23: return 100;
    case 33: return 151;
    case 34: return 50;
    case 35: return 12;
    case 44: return 100;
    case 55: return 100;
    case 56: return 140;
    case 57: return 140;
    case 66: return 240;
    case 77: return 100;
    case 78: return 10;
    case 88: return 48;
    default: return 0;
  }
}

// Operation 0 returns the row count in row, 1 reads into ConfigStoreRow, 2 writes from it and 3
// deletes the file; any other only makes sure the file exists. A row of 0 or less succeeds without
// touching the buffer. False means the file could not be opened, used, read, written or deleted.
bool ConfigStoreFile(int16_t& operation, int16_t& row, int16_t& store) {
  files::RecordFile f(ConfigStorePath(store), kRow);
  // A failed open is tried once more after making the folder, which covers the first start on an
  // empty disk.
  if (!f.Open()) {
    files::MkDir(StoreFolder() + "\\DATM");
    if (!f.Open()) return false;
  }
  auto h = f.Use(true, true, true);
  if (!h.ok()) return false;
  long count = h.Count();
  // A new file is filled with blanks, so that its rows read as empty text and not as zero bytes.
  if (count == 0) {
    const std::string blank(kRow, ' ');
    const long n = ConfigStoreCreatedRows(store);
    if (n > 0 && !h.ExtendTo(n, reinterpret_cast<const uint8_t*>(blank.data()))) return false;
    count = n;
  }
  switch (operation) {
    case 0:
      row = static_cast<int16_t>(count);
      return true;
    case 1: {
      if (row <= 0) return true;
      std::string bytes(kRow, ' ');
      if (!h.ReadOrBlank(row, reinterpret_cast<uint8_t*>(bytes.data()))) return false;
      g_state.ConfigStoreRow = text::GetField(reinterpret_cast<const uint8_t*>(bytes.data()), 1, kRow);
      return true;
    }
    case 2: {
      if (row <= 0) return true;
      std::string bytes(kRow, ' ');
      text::PutField(reinterpret_cast<uint8_t*>(bytes.data()), 1, kRow, g_state.ConfigStoreRow);
      const std::string blank(kRow, ' ');
      return h.Write(row, reinterpret_cast<const uint8_t*>(bytes.data()), reinterpret_cast<const uint8_t*>(blank.data()));
    }
    case 3: {
      // The handle is released first, since a file still held open may refuse to be deleted.
      h = files::RecordHandle();
      return f.Delete();
    }
    default:
      return true;
  }
}

// A missing, blank or non-numeric row gives 0, so the caller cannot tell it from a stored 0.
double StoreNumber(int16_t store, int16_t row, size_t chars) { return NumberIn(ReadRow(store, row), chars); }

bool PutStoreText(int16_t store, int16_t row, const std::string& value) {
  // Padded to the full row so that nothing of a longer old value remains. This also replaces
  // whatever ConfigStoreRow held.
  g_state.ConfigStoreRow = text::PadRight(value, kRow);
  int16_t op = 2, r = row, s = store;
  return ConfigStoreFile(op, r, s);
}

const std::vector<std::string>& BalanceFormats() {
  // The index is the number of decimals, 0 to 4; LoadBalances limits its value to this range
  // before using it.
  static const std::vector<std::string> kFormats = {"######0", "######0.0", "######0.00", "######0.000", "######0.0000"};
  return kFormats;
}

namespace {
// The steps of the loader that both machines share, with the line's counts.
void LoadSteppers(int axes) {
  auto& t = prodtables::T();
  for (int k = 1; k <= axes; ++k) {
    // An axis has 20 elements in the table but 10 rows in the store: axis 3 starts at element 40
    // and reads rows 21..25. The rows do not go in element order, as row 4 fills element 8.
    const size_t h = static_cast<size_t>((k - 1) * 20);
    auto p = [&](int n) { return static_cast<float>(text::CLng(StoreNumber(11, static_cast<int16_t>((k - 1) * 10 + n), 6))); };
    t.ProductionAxisTable[h + 9] = p(1);
    t.ProductionAxisTable[h + 10] = p(2);
    t.ProductionAxisTable[h + 12] = p(3);
    t.ProductionAxisTable[h + 8] = p(4);
    t.ProductionAxisTable[h + 11] = p(5);
  }
}

void LoadBalances(int balances) {
  auto& t = prodtables::T();
  for (int j = 1; j <= balances; ++j) {
    // Balance 2 uses elements from 10 on and rows 11..20. In the first, second and fifth rows 0
    // means not set and takes the default before the limits apply.
    const size_t b = static_cast<size_t>((j - 1) * 10);
    auto row = [&](int n) { return ReadRow(22, static_cast<int16_t>((j - 1) * 10 + n)); };
    auto p = [&](int n) { return static_cast<float>(NumberIn(row(n), 6)); };
    float interval = p(1);
    if (interval == 0) interval = 0.5f;
    t.BalanceTable[b + 7] = std::clamp(interval, 0.25f, 1.5f);
    float setting = p(2);
    if (setting == 0) setting = 1;
    // Between 0.75 and 1: a stored 0.5 becomes 0.75, a blank row 1.
    t.BalanceTable[b + 4] = std::clamp(setting, 0.75f, 1.0f);
    float tolerance = p(5);
    if (tolerance == 0) tolerance = 0.1f;
    t.BalanceTable[b + 5] = std::clamp(tolerance, 0.0f, 20.0f);
    // Just the first character counts, so the sign must stand at the very start of the row.
    t.BalanceMinusFlags[static_cast<size_t>(j)] = row(3).rfind('-', 0) == 0 ? 1 : 0;
    float d = p(4);
    // Anything above 4 or not above 0 counts as no decimals.
    if (d > 4 || d <= 0) d = 0;
    // Only a whole number picks a format: 2 gives two decimals and a scale of 100. With 2.5 both
    // entries keep their earlier values.
    if (d == std::floor(d)) {
      t.BalanceDisplayFormats[static_cast<size_t>(j)] = BalanceFormats()[static_cast<size_t>(d)];
      t.BalanceScaleFactors[static_cast<size_t>(j)] = static_cast<float>(std::pow(10.0, d));
    }
    // This setting has a stride of 20, the five below one of 10. For balance 2 they are element 32
    // and elements 16..20; for up to five balances the two sets do not meet.
    t.DeliverySettings[static_cast<size_t>((j - 1) * 20 + 12)] = d;
    const size_t s = static_cast<size_t>((j - 1) * 10);
    t.DeliverySettings[s + 6] = p(6) >= 1 ? 1.0f : 0.0f;
    t.DeliverySettings[s + 7] = p(7);
    t.DeliverySettings[s + 8] = p(8);
    t.DeliverySettings[s + 9] = p(9);
    t.DeliverySettings[s + 10] = p(10);
  }
}

// Port 3 uses elements from 20 on and rows 21..30. A port with blank rows gets 10, 300, 0, 0 and
// 0.75 in elements 1..5, 0 in 8 and 9, and 120 in 10. Element 6 is filled by LoadStirStamps.
void LoadValves() {
  auto& t = prodtables::T();
  for (int port = 1; port <= 12; ++port) {
    const size_t m = static_cast<size_t>((port - 1) * 10);
    auto p = [&](int n) { return static_cast<float>(StoreNumber(34, static_cast<int16_t>((port - 1) * 10 + n), 8)); };
    float v = p(1);
    t.MeteringPortTable[m + 1] = v == 0 ? 10 : v;
    v = p(2);
    t.MeteringPortTable[m + 2] = v <= 0 ? 300 : v;
    for (int n : {3, 4}) {
      v = p(n);
      t.MeteringPortTable[m + static_cast<size_t>(n)] = v <= 0 ? 0 : std::min(v, 0.2f);
    }
    t.MeteringPortTable[m + 5] = std::clamp(p(5), 0.75f, 1.0f);
    t.MeteringPortTable[m + 8] = p(8) == 1 ? 1.0f : 0.0f;
    t.MeteringPortTable[m + 9] = std::clamp(p(9), 0.0f, 600.0f);
    t.MeteringPortTable[m + 10] = std::clamp(p(10), 120.0f, 43200.0f);
  }
  // Element 0 belongs to no port and comes from another store.
  t.MeteringPortTable[0] = static_cast<float>(NumberIn(ReadRow(44, 13), 1));
}

void LoadPositions() {
  auto& t = prodtables::T();
  // Rows 5..22 hold the axis 3 targets and rows 23..40 those of axis 4. A value outside 0..32000
  // leaves the target as it was, which also keeps it within 16 bits.
  for (int n = 1; n <= 18; ++n) {
    const double a3 = StoreNumber(21, static_cast<int16_t>(4 + n), 7);
    const double a4 = StoreNumber(21, static_cast<int16_t>(22 + n), 7);
    if (a3 >= 0 && a3 <= 32000) t.PositionAxis3Targets[static_cast<size_t>(n - 1)] = text::CInt(a3);
    if (a4 >= 0 && a4 <= 32000) t.PositionAxis4Targets[static_cast<size_t>(n - 1)] = text::CInt(a4);
  }
  // Rows 2, 3 and 4 fill the elements in falling order, 10, 9 and 8.
  for (auto [row, element] : {std::pair<int16_t, size_t>{2, 10}, {3, 9}, {4, 8}}) {
    const double v = StoreNumber(21, row, 7);
    if (v < 32000) t.DeliveryBlock[element] = static_cast<float>(v);
  }
}

// When each output B1..B12 last ran long (store 35: month, day, seconds of the day).
void LoadStirStamps() {
  auto& t = prodtables::T();
  // Date and time of day are taken once, so that all twelve ports are judged against the same
  // moment.
  const text::DateTime now = text::Now();
  const double seconds = text::Timer();
  for (int port = 1; port <= 12; ++port) {
    // Two digits each for month and day, then five for the seconds: 032040000 is 20 March at 40000
    // s, 11:06:40.
    const std::string r = ReadRow(35, static_cast<int16_t>(port));
    const int month = text::CInt(NumberIn(r, 2, 1));
    const int day = text::CInt(NumberIn(r, 2, 3));
    const float s = static_cast<float>(NumberIn(r, 5, 5));
    // Stands unless a usable stamp is found, so a blank or impossible date counts as a full day
    // ago.
    float value = 86400;
    if (TwoUnit()) {
      // A stamp of today keeps its time; one of yesterday lets a full interval pass from now;
      // an older one makes the first re-run due at once.
      value = -43200;
      if (month == now.month && day == now.day)
        value = s;
      else if (now.day - day == 1 || (now.day == 1 && now.month - month == 1 && day > 27))
        value = static_cast<float>(seconds);
    } else if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
      // The table holds a time of day, so a stir of the last 24 hours (counted on the
      // calendar, across month and year ends) keeps its time; an older one reads as a full
      // day ago. The stamp has no year: it is this year's date, or last year's when that
      // lies ahead.
      text::DateTime stamp{now.year, month, day, 0, 0, 0, 0};
      if (month > now.month || (month == now.month && day > now.day)) stamp.year -= 1;
      // The day is limited to the length of its month, so a stamp of 29 February counts as the
      // 28th when the year assigned to it is not a leap year.
      const double days = static_cast<double>(text::DayNumber(now.year, now.month, now.day) -
                                              text::DayNumber(stamp.year, stamp.month, std::min(day, text::DaysInMonth(stamp.year, month))));
      // Stamp yesterday at 80000 s, now 10000 s: 86400 + 10000 - 80000 = 16400 s, less than a day,
      // so 80000 is kept. A stamp later than now gives a negative age and is treated as old.
      const double age = days * 86400 + seconds - s;
      if (age >= 0 && age < 86400) value = s;
    }
    t.MeteringPortTable[static_cast<size_t>((port - 1) * 10 + 6)] = value;
  }
}

// The two-unit machine: fixed counts, no machine mode, map, pipes or station tables.
void LoadTwoUnitConfig() {
  auto& t = prodtables::T();
  // The counts come from Bounds() and not from store 44, so its count rows have no effect on this
  // machine.
  const LineBounds n = Bounds();
  t.StepperAxisCount = n.Axes;
  t.OutputStartOffsetB = n.OutputsB;
  t.ConfiguredBalances = n.Balances;
  t.OutputStartOffsetA = n.OutputsA;
  t.MaxWeighingText = "12000";
  t.CalibrationPosition = Whole(NumberIn(ReadRow(21, 99), 2));
  LoadSteppers(n.Axes);
  LoadBalances(n.Balances);
  LoadValves();
  LoadPositions();
  LoadStirStamps();
}
}  // namespace

// Fills the tables step by step; blank rows read as 0 and are replaced by defaults or raised to
// the lower limit. The order matters where a step uses an earlier one: the bucket count needs the
// machine mode, and the balances need their count.
void LoadMachineConfig() {
  if (TwoUnit()) return LoadTwoUnitConfig();
  auto& t = prodtables::T();
  auto row44 = [](int16_t r) { return ReadRow(44, r); };
  auto n44 = [&](int16_t r, size_t chars) { return NumberIn(row44(r), chars); };

  // 1-2: counts and the machine mode.
  t.StepperAxisCount = Whole(n44(4, 3));
  t.OutputStartOffsetB = Whole(n44(5, 3));
  t.ConfiguredBalances = Whole(n44(6, 3));
  t.OutputStartOffsetA = Whole(n44(7, 3));
  t.MachineMode = Whole(n44(8, 1));
  // A blank or unknown mode becomes 1, so later code can rely on 1..3.
  if (t.MachineMode < 1 || t.MachineMode > 3) t.MachineMode = 1;
  // 3-6.
  t.BucketWashChoice = std::clamp<int16_t>(Whole(n44(11, 3)), 0, 5);
  {
    int v = Whole(n44(12, 2));
    if (v < 3000) v = 10000;
    if (v != 12000) v = 12000;
    t.MaxWeighingText = std::to_string(v);
  }
  t.BottomWaterPercent = std::clamp<int16_t>(Whole(n44(14, 2)), 50, 80);
  t.EmptyBucketWeight = std::clamp(static_cast<float>(n44(44, 6)), 10.0f, 3000.0f);
  // 7: buffer buckets, more than one only on the machine with the pipe map.
  t.BucketCount = std::clamp<int16_t>(Whole(n44(15, 2)), 1, 12);
  // Must follow the reading of the mode; in modes 1 and 3 a stored count of 4 still gives one
  // bucket.
  if (t.MachineMode != 2) t.BucketCount = 1;
  // 8-10.
  t.MachineConfigRow21 = Whole(n44(21, 3));
  t.DrainPosition = Whole(n44(22, 2));
  // Out of range means position 15, the last one.
  if (t.DrainPosition < 1 || t.DrainPosition > 15) t.DrainPosition = 15;
  {
    // Low is held to 80..120 and high to 130..180, so the low level stays below the high one
    // whatever is stored.
    float low = static_cast<float>(n44(17, 4));
    if (low == 0) low = 90;
    t.TankLowLevel = std::clamp(low, 80.0f, 120.0f);
    int high = Whole(n44(18, 4));
    if (high == 0) high = 150;
    t.TankHighLevel = static_cast<int16_t>(std::clamp(high, 130, 180));
    int pipes = Whole(n44(24, 2));
    // Not set means 9 pipes. The limit of 12 matches the loops over pipes 1..12.
    if (pipes < 1) pipes = 9;
    t.PipeCount = static_cast<int16_t>(std::min(pipes, 12));
  }
  {
    const std::string kinds = text::Trim(row44(10));
    // Only A, D and AD are accepted; blank or other text selects D.
    t.DefaultTypeSelection = kinds == "A" || kinds == "D" || kinds == "AD" ? kinds : "D";
  }
  // 11: positions enabled.
  {
    const std::string r = ReadRow(21, 101);
    // Character n belongs to position n; a row shorter than that leaves the position disabled.
    for (size_t n = 1; n <= 15; ++n) t.PositionEnableFlags[n] = n <= r.size() && r[n - 1] == '1' ? 1 : 0;
  }
  // 12: stepper axes from store 11.
  t.StepperAxisCount = 7;
  LoadSteppers(7);
  // 13: balances from store 22.
  LoadBalances(std::min<int>(t.ConfiguredBalances, 5));
  // 14: metering ports from store 34, then sleep stirring.
  LoadValves();
  // 15: the station tables of the chemical master.
  {
    int16_t op = 8, row = 0, error = 0;
    std::string code;
    ADCC::ChemicalMasterFile(op, row, error, code);
  }
  // 16: map spacing, arm length and clearance.
  {
    // Not set gives 760; a stored 500 is raised to 600. The value goes into element 0, which
    // belongs to no pipe because these are numbered from 1.
    int v = Whole(n44(45, 7));
    if (v == 0) v = 760;
    t.PipeParkTable[0] = static_cast<float>(std::clamp(v, 600, 800));
    v = Whole(n44(46, 7));
    if (v == 0) v = 970;
    t.PipeRestTable[0] = static_cast<float>(std::clamp(v, 800, 1100));
    t.MinimumClearance = std::clamp(static_cast<float>(n44(47, 5)), 2.0f, 4.5f);
  }
  // 17: the map layout and the pipes' positions.
  DRAW3::BuildMapLayout();
  DRAW3::LoadPipePositions(0);
  // 18: locked pipes.
  for (int k = 1; k <= 12; ++k) t.PipeLockTable[static_cast<size_t>(k)] = ReadRow(20, static_cast<int16_t>(k)).rfind('1', 0) == 0 ? 1 : 0;
  // 19: holes in use by the delivery-hole table and the wash and drain settings.
  t.AssignedHoleMarks = std::string(181, ' ');
  // The marks were just reset to blanks, so a hole no longer used loses its mark on a reload.
  // Values outside 1..181, such as the 0 of a blank row, are ignored, and a hole named twice does
  // no harm.
  auto mark = [&](double v) {
    const int h = text::CInt(v);
    if (h >= 1 && h <= 181) t.AssignedHoleMarks[static_cast<size_t>(h - 1)] = '1';
  };
  for (int16_t r = 1; r <= 135; ++r) mark(StoreNumber(56, r, 4));
  for (int16_t r = 1; r <= 108; ++r) mark(StoreNumber(88, r, 3));
  // 20: hole coordinates; a position with any coordinate below 1 has none.
  for (int h = 1; h <= 181; ++h) {
    const std::string r = ReadRow(57, static_cast<int16_t>(h));
    int32_t xyz[3];
    for (int i = 0; i < 3; ++i) {
      // Six characters each: X from 1, Y from 7 and Z from 13. A value above 32000 is taken as 0
      // and so voids the position below.
      xyz[i] = text::CLng(NumberIn(r, 6, static_cast<size_t>(1 + 6 * i)));
      if (xyz[i] > 32000) xyz[i] = 0;
    }
    // All three are cleared together, so a position has either a full set of coordinates or none.
    if (xyz[0] < 1 || xyz[1] < 1 || xyz[2] < 1) xyz[0] = xyz[1] = xyz[2] = 0;
    // X and Y are stored at h - 1 but Z at h: hole 61 has its X and Y in element 60 and its Z in
    // element 61.
    t.HoleXTable[static_cast<size_t>(h - 1)] = xyz[0];
    t.HoleYTable[static_cast<size_t>(h - 1)] = xyz[1];
    t.HoleZTable[static_cast<size_t>(h)] = xyz[2];
  }
  // 21: pipes kept out of the automatic choice.
  {
    // The same row that the save button of the bucket screen writes, one character per pipe.
    const std::string r = ReadRow(57, 183);
    for (size_t k = 1; k <= 12; ++k) t.PipeExclusionFlags[k] = k <= r.size() && r[k - 1] == '1' ? 1 : 0;
  }
  // 23: per-pipe offsets.
  auto offset = [&](size_t element, double v) {
    // An offset of 1000 or more either way is not taken over, and the element keeps its earlier
    // value.
    if (std::fabs(v) < 1000) t.PipeOffsetTable[element] = text::CLng(v);
  };
  for (int k = 1; k <= 12; ++k) {
    const std::string a = ReadRow(57, static_cast<int16_t>(200 + k));
    const std::string b = ReadRow(57, static_cast<int16_t>(220 + k));
    const size_t e = static_cast<size_t>(k);
    // Five blocks of twelve, one element per pipe: pipe 3 uses 3, 15 and 27 from row 203 and 39
    // and 51 from row 223.
    offset(e, NumberIn(a, 6, 1));
    offset(e + 12, NumberIn(a, 6, 7));
    offset(e + 24, NumberIn(a, 6, 13));
    offset(e + 36, NumberIn(b, 6, 1));
    offset(e + 48, NumberIn(b, 6, 7));
  }
  // 22, 24: axis targets of the numbered positions, delivery positions and the transfer
  // offsets.
  LoadPositions();
  {
    const std::string r = ReadRow(57, 182);
    t.TransferBlock[9] = static_cast<float>(NumberIn(r, 6, 1));
    t.TransferBlock[10] = static_cast<float>(NumberIn(r, 6, 7));
  }
  // 25: manual switches.
  {
    const std::string r = ReadRow(21, 100);
    // A row may come back shorter than 20 characters, so the length is tested before each
    // character; a missing one means off.
    t.ManualSwitchFlags[1] = !r.empty() && r[0] == '1' ? 1 : 0;
    t.ManualSwitchFlags[2] = r.size() > 1 && r[1] == '1' ? 1 : 0;
  }
  // 26: when each metering port last stirred.
  LoadStirStamps();
}

// Writes the weight of each balance from element 10 * r, then time and flag in row 100. A failed
// row does not stop the others: the write stands before the test of ok, so each is tried and the
// result is false if one failed.
bool SaveBalanceWeights(int16_t flag) {
  const auto& t = prodtables::T();
  bool ok = true;
  const int rows = g_state.LineNumber == 1 ? 5 : 3;
  for (int r = 1; r <= rows; ++r)
    ok = PutStoreText(23, static_cast<int16_t>(r), text::Format(t.BalanceTable[static_cast<size_t>(10 * r)], "0000000.00")) && ok;
  std::string last(kRow, ' ');
  const std::string stamp = text::StampCompact(text::Now());
  last.replace(0, stamp.size(), stamp);
  const std::string f = std::to_string(flag);
  // Only the last digit of the flag fits in the 20th character; 12 would be stored as 2.
  last[19] = f.empty() ? ' ' : f.back();
  return PutStoreText(23, 100, last) && ok;
}

// Built on BaseFolder and not on StoreFolder, so the unit folder has no effect on the pipe holes.
std::string PipeHolePath(int16_t file) { return g_state.BaseFolder + "\\DATM\\xyz" + std::to_string(file) + ".DAT"; }

// Records of two bytes, one 16-bit number each. Operation 1 reads into PipeHoleValue, 2 writes it
// and 5 sets the whole table to zero; a row below 1 ends the call before reading or writing a
// record.
bool PipeHoleFile(int16_t operation, int16_t row, int16_t file) {
  files::RecordFile f(PipeHolePath(file), 2);
  if (!f.Open()) {
    files::MkDir(g_state.BaseFolder + "\\DATM");
    if (!f.Open()) return false;
  }
  auto h = f.Use(true, true, true);
  if (!h.ok()) return false;
  const uint8_t zero[2] = {0, 0};
  // A new or short file is filled up with zeros to 200 records, so a row never written reads as 0.
  if (h.Count() < 200 && !h.ExtendTo(200, zero)) return false;
  if (operation == 5) {
    // 200 records of two bytes.
    const std::string zeros(400, '\0');
    if (!h.WriteRange(1, zeros)) return false;
  }
  if (row < 1) return true;
  uint8_t buf[2] = {0, 0};
  if (operation == 1) {
    if (!h.ReadOrBlank(row, buf, zero)) return false;
    g_state.PipeHoleValue = text::GetI16(buf, 1);
  } else if (operation == 2) {
    text::PutI16(buf, 1, g_state.PipeHoleValue);
    return h.Write(row, buf, zero);
  }
  return true;
}

std::string CalibrationHistoryPath(int16_t file) {
  // Unlike ConfigStorePath, the file number is used as it is: file 3 ends in _03.DAT.
  return StoreFolder() + "\\DATM\\TWNo." + std::to_string(g_state.LineNumber) + "_" + TwoDigits(file) + ".DAT";
}

// Operation 0 returns the count in row, 1 reads a row, 2 adds one at the end whatever row says and
// 3 deletes the file. Text passes through the shared CalibrationHistoryRow.
bool CalibrationHistoryFile(int16_t operation, int32_t& row, int16_t file) {
  files::RecordFile f(CalibrationHistoryPath(file), 30);
  // Done before the open, which could create the file; a file that does not exist counts as
  // deleted.
  if (operation == 3) return !f.exists() || f.Delete();
  if (!f.Open()) {
    files::MkDir(StoreFolder() + "\\DATM");
    if (!f.Open()) return false;
  }
  const long count = f.Count();
  if (operation == 0) {
    row = static_cast<int32_t>(count);
  } else if (operation == 1) {
    std::string bytes(30, ' ');
    // A row outside the file leaves the blanks standing, which HoursSinceStamp reports as 99999.
    if (row >= 1 && row <= count) f.Read(row, reinterpret_cast<uint8_t*>(bytes.data()));
    g_state.CalibrationHistoryRow = text::GetField(reinterpret_cast<const uint8_t*>(bytes.data()), 1, 30);
  } else if (operation == 2) {
    std::string& r = g_state.CalibrationHistoryRow;
    r = text::PadRight(r, 30);
    // The first 12 characters are always overwritten with the current time, so a caller's own data
    // must start at character 13.
    r.replace(0, 12, text::StampCompact(text::Now()));
    std::string bytes(30, ' ');
    text::PutField(reinterpret_cast<uint8_t*>(bytes.data()), 1, 30, r);
    return f.Write(count + 1, reinterpret_cast<const uint8_t*>(bytes.data()));
  }
  // Merely asking must leave no empty file behind, so one without records is removed again.
  if ((operation == 0 || operation == 1) && count == 0) f.Delete();
  return true;
}

// Gives the age of a history row in hours, with 99999 for a row without a usable date and for
// anything older than that. 90 minutes give 1.5.
void HoursSinceStamp(int32_t row, int16_t file, float& hours) {
  hours = 0;
  int32_t r = row;
  CalibrationHistoryFile(1, r, file);
  const std::string& s = g_state.CalibrationHistoryRow;
  text::DateTime stamp;
  stamp.year = text::CInt(text::Val(text::Mid(s, 1, 4)));
  stamp.month = text::CInt(text::Val(text::Mid(s, 5, 2)));
  stamp.day = text::CInt(text::Val(text::Mid(s, 7, 2)));
  stamp.hour = text::CInt(text::Val(text::Mid(s, 9, 2)));
  stamp.minute = text::CInt(text::Val(text::Mid(s, 11, 2)));
  if (stamp.year < 1 || stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > 31) {
    hours = 99999;
    return;
  }
  const long long minutes = text::MinutesBetween(stamp, text::Now());
  // The whole-number division only serves this limit; the result below keeps its fraction.
  if (minutes / 60 > 99999) {
    hours = 99999;
    return;
  }
  hours = static_cast<float>(minutes) / 60.0f;
}

void AllOutputsOff() {
  auto& t = prodtables::T();
  t.StirStopFlag = 1;
  // Time and start are cleared as a pair, the start lying 44 elements on in table A and 29 in
  // table B.
  auto off = [](auto& table, int offset, int k) {
    table[static_cast<size_t>(k)] = 0;
    table[static_cast<size_t>(offset + k)] = 0;
  };
  // A13, A14 and B13 are left as they are. B14 is cleared here, whereas STOP1 of the bucket screen
  // spares it.
  for (int k = 1; k <= 44; ++k)
    if (k != 13 && k != 14) off(t.OutputTableA, 44, k);
  for (int k = 1; k <= 27; ++k)
    if (k != 13) off(t.OutputTableB, 29, k);
  t.StopWordRequest = 1;
}

void ShowMessage1187() { noyesbox::Show("1000128000", noyesbox::CatalogueText(1187)); }

// Sets result to 1 when work may go on and to 0 when not. Without the water supply flag there is a
// message and no choice; otherwise the operator is asked only if the tank state is not known.
void CheckBalanceReadings(int16_t& result) {
  const auto& t = prodtables::T();
  result = 0;
  const bool two = TwoUnit();
  if (t.WaterSupplyFlag[0] == 0) {
    noyesbox::Show(two ? "1000121000" : "1000124000", noyesbox::CatalogueText(1168));
    return;
  }
  if (two) {
    // One tank, marked when its full switch has been seen since the start.
    result = t.TankLevelMark[0] != 0 || noyesbox::Show("0011121000", noyesbox::CatalogueText(1145)) != "4" ? 1 : 0;
    return;
  }
  // Both references must be known; -99999 in either one leads to the question below.
  if (t.TankReference[0] != -99999 && t.TankReference[1] != -99999) {
    result = 1;
    return;
  }
  // The answer 4 gives 0; any other reply counts as going on.
  result = noyesbox::Show("0011124000", noyesbox::CatalogueText(1145)) == "4" ? 0 : 1;
}

}  // namespace QZQZ
