// Data-root preparation: folder tree, share/port/program tables and catalogue files.
#include "tools/prepare/prepare.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tools/prepare/stations.h"

namespace prepare {

namespace {

// Every line is a comment, so the table itself mounts nothing; AddShareLine appends the real lines
// below this heading.
const char kSharesTable[] =
    "# Share table. One share a line: the share as the programs name it, a TAB, and the local\n"
    "# folder it is mounted on (absolute, or relative to the data root). A share that is not\n"
    "# listed lives under <root>/shares/<PC>/<share>; a share whose folder does not exist is\n"
    "# treated as a station that cannot be reached.\n"
    "# \\\\LAB2\\vesk\t/mnt/lab2-vesk\n";

// Holds comments only, so a fresh root offers no serial port until the installation adds one.
const char kPortsTable[] =
    "# Port table. One serial port a line: the COM port number the programs use, a TAB, and the\n"
    "# device. Only the ports listed here exist for the programs.\n"
    "# 1\t/dev/ttyUSB0\n"
    "# 2\t/dev/ttyS1\n";

const char kProgramsTable[] =
    "# Outside programs. One program a line: its name (the file name without extension, any\n"
    "# case), a TAB, and the command that runs it here; the arguments of the start are added\n"
    "# after the command's own. The command runs without a shell. A program that is not listed\n"
    "# is not started. The programs of the suite itself need no line.\n"
    "# specread\t/opt/spectro/specread\n"
    "# specreads\t/opt/spectro/specreads\n"
    "# hueplot\t/opt/spectro/hueplot\n"
    "# matchpanel\t/opt/match/matchpanel\n"
    "# formsync\t/opt/match/formsync\n";

// The installation's codes, each with its default value, so that the set-up screens can be
// unlocked as documented on a fresh root; an installation changes them in these files.
const char kHubSettings[] =
    "# Installation settings of the hub: one setting a line, its name, a TAB and its value.\n"
    "# operator-code: the operator code when text record 1000 of set 1 is blank.\n"
    "# store-clear-word: the word that clears the whole recipe store.\n"
    "# LibraryDeleteWord: the word that deletes a year of the colour library.\n"
    "# TechnicianCode: unlocks DEL of the line-order export.\n"
    "# Station1..Station4: the PCs of the dye master's data sets 1..4, copied to and from\n"
    "# \\\\<name>\\C (set 1 is this PC's own master, the others the stations that read one);\n"
    "# FirstStationHost: the dispensing station the history and label window copies from.\n"
    "# HistoryCopySource: the folder that window's COPY takes the dispensed history from (the\n"
    "# console of this PC keeps it, with its companions, in c:\\ROROZA2).\n"
    "operator-code\t1234567890*\n"
    "store-clear-word\tzorzor\n"
    "LibraryDeleteWord\tzorzor\n"
    "TechnicianCode\t1234567890123\n"
    "Station1\tSTATION1\n"
    "Station2\tKELVB\n"
    "Station3\tDORL\n"
    "Station4\tGANTL\n"
    "FirstStationHost\tKELVB\n"
    "HistoryCopySource\t\\\\STATION1\\C\\ROROZA2\\\n";

// Starts out equal to the TechnicianCode setting above but is a file of its own, so changing one
// leaves the other as it was.
const char kTechnicianCode[] = "1234567890123\n";
const char kConsolePassword[] = "1234567890*\n";
const char kConsoleTechnician[] = "1234567890123\n";

std::string Here(const fs::path& file, int line, const std::string& what) {
  return file.filename().string() + ":" + std::to_string(line) + ": " + what;
}

// Tells whether a record may be filled. In the catalogue layout the whole record has to be spaces
// or zero bytes; in the message layout the text has to be, and the two bytes of the number after
// it have to be 0. A message with no text but a number therefore counts as used and is kept.
bool IsBlank(const uint8_t* rec, size_t length = kMessageLength) {
  if (length == kCatalogueLength) {
    for (size_t i = 0; i < kCatalogueLength; ++i)
      if (rec[i] != ' ' && rec[i] != 0) return false;
    return true;
  }
  for (size_t i = 0; i < kMessageText; ++i)
    if (rec[i] != ' ' && rec[i] != 0) return false;
  return rec[kMessageText] == 0 && rec[kMessageText + 1] == 0;
}

// Has to produce what IsBlank accepts for the same length, or records added by ApplyTable would
// never be filled.
void BlankRecord(uint8_t* rec, size_t length = kMessageLength) {
  if (length == kCatalogueLength) {
    std::memset(rec, ' ', kCatalogueLength);
    return;
  }
  std::memset(rec, ' ', kMessageText);
  rec[kMessageText] = rec[kMessageText + 1] = 0;
}

// "path: reason" of a step that failed, so that the operator sees what to mend.
std::string Why(const fs::path& p, const std::string& reason) { return p.string() + ": " + reason; }
// An error number of 0 means that no reason was given, so a general one is used.
std::string Why(const fs::path& p, int err) { return Why(p, err ? std::strerror(err) : "cannot be written"); }

// A file that exists is left alone whatever it holds. This keeps the installation's own settings
// and lets the tool run again on the same root.
bool WriteIfMissing(const fs::path& p, const char* contents, Result& result) {
  std::error_code ec;
  if (fs::exists(p, ec)) return true;
  // Cleared so that a failure that sets no error number is not reported with the reason of an
  // earlier one.
  errno = 0;
  if (!files::ReplaceAtomic(p, contents)) {
    result.problems.push_back(Why(p, errno));
    return false;
  }
  result.added.push_back(p.string());
  return true;
}

}  // namespace

// The folders that the lab's root and each station's root get, written as Windows paths;
// PrepareOne maps them into the root it works on.
const std::vector<std::string>& Folders() {
  static const std::vector<std::string> f = {
      "c:\\veskexe",       "c:\\veskexe\\data",  "c:\\veskexe\\dat",   "c:\\veskexe\\vbpp",
      "c:\\veskexe\\wexly", "c:\\veskqz",        "c:\\veskqz\\vbdat",  "c:\\ROROZA",
      "c:\\ROROZA2",       "c:\\VESK09\\data",   "c:\\MODQZ\\DAT",     "c:\\zevivaze",
      "c:\\LINE3",         "c:\\LINE5",          "c:\\sindl",          "c:\\hwexly\\vbdat",
      "c:\\hwexly\\NEQC",   "c:\\hwexly\\NEQC\\dat", "c:\\hwexly\\dat",    "c:\\hwexly\\rrdat",
      "c:\\wexlys",        "c:\\QZ07EXE\\DATM",  "c:\\RD09\\data",     "c:\\RD09\\d12",
      "c:\\KRV360\\KRV",   "c:\\QZQZQZQZ",       "c:\\COM_DAT",        "c:\\ruzedori",
      "c:\\VESKDAT",       "d:\\veskexe",        "d:\\veskexe\\vbpp",  "d:\\di2zi",
      "d:\\di2zi2",        "d:\\QZ2013\\vbpp",   "d:\\qzccm",          "a:\\",
  };
  return f;
}

// Reads one catalogue table. Lines are "file", "record" or "records", a TAB and a value, or a
// record number, a TAB, a number, a TAB and the text. A bad line is reported and skipped and the
// rest is still used; false is returned only when the file cannot be opened.
bool ReadTable(const fs::path& file, CatalogTable& table, std::vector<std::string>& problems) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problems.push_back(file.string() + ": cannot be read");
    return false;
  }
  table.source = file;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    // The stream is binary, so a CR before the line feed is still there and would otherwise become
    // part of the record's text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (text::Trim(line).empty() || line[0] == '#') continue;
    size_t t1 = line.find('\t');
    if (t1 == std::string::npos) {
      problems.push_back(Here(file, n, "no TAB in the line"));
      continue;
    }
    std::string key = text::Trim(line.substr(0, t1));
    if (key == "file") {
      table.targets.push_back(text::Trim(line.substr(t1 + 1)));
      continue;
    }
    if (key == "record" || key == "records") {
      const std::string v = text::Trim(line.substr(t1 + 1));
      char* e = nullptr;
      long value = std::strtol(v.c_str(), &e, 10);
      // The check of *e refuses trailing characters such as "80x". A record length may be 80 or 82
      // only, a number of records 0 to 32767.
      if (v.empty() || *e || (key == "record" && value != 80 && value != 82) || value < 0 || value > 32767) {
        problems.push_back(Here(file, n, "bad " + key + " line '" + v + "'"));
        continue;
      }
      if (key == "record") {
        table.recordLength = static_cast<size_t>(value);
        // A table of 80-byte records drops the minimum of kMessageRecords, so its files grow only
        // as far as their last record. Another minimum set by an earlier "records" line stays.
        if (value == 80 && table.minRecords == kMessageRecords) table.minRecords = 0;
      } else {
        table.minRecords = value;
      }
      continue;
    }
    // Only the first two TABs separate. The text is taken untrimmed, so leading spaces and further
    // TABs stay in it; without a second TAB it is empty.
    size_t t2 = line.find('\t', t1 + 1);
    std::string number = line.substr(t1 + 1, t2 == std::string::npos ? std::string::npos : t2 - t1 - 1);
    std::string txt = t2 == std::string::npos ? std::string() : line.substr(t2 + 1);
    char* end = nullptr;
    long rec = std::strtol(key.c_str(), &end, 10);
    if (key.empty() || *end || rec < 1 || rec > 32767) {
      problems.push_back(Here(file, n, "bad record number '" + key + "'"));
      continue;
    }
    std::string num = text::Trim(number);
    // An empty number counts as 0. The range check below keeps the later cast to 16 bits from
    // changing the value.
    long value = num.empty() ? 0 : std::strtol(num.c_str(), &end, 10);
    if (!num.empty() && (*end || value < -32768 || value > 32767)) {
      problems.push_back(Here(file, n, "bad number '" + num + "'"));
      continue;
    }
    // The width follows the record length known so far, so a "record" line has to stand above the
    // record lines it applies to.
    const size_t width = table.recordLength == kCatalogueLength ? kCatalogueText : kMessageText;
    if (text::LenB(txt) > width)
      problems.push_back(Here(file, n, "text longer than " + std::to_string(width) + " bytes; it is cut"));
    // The later line wins; the message tells the operator that the earlier one is lost.
    if (table.records.count(rec)) problems.push_back(Here(file, n, "record " + key + " given twice"));
    table.records[rec] = {static_cast<int16_t>(value), txt};
  }
  // Reported but no failure: ApplyTable then has no target and does nothing.
  if (table.targets.empty()) problems.push_back(file.string() + ": no 'file' line");
  return true;
}

// Makes each target file of the table or extends it, then fills the records that are still blank.
// A target that fails does not stop the others; the result is false if anything could not be
// written. `problems` may be null, and the failures then show in the result only.
bool ApplyTable(const CatalogTable& table, std::vector<std::string>& added, std::vector<std::string>* problems) {
  bool ok = true;
  const size_t len = table.recordLength;
  const bool narrow = len == kCatalogueLength;
  uint8_t blank[kMessageLength];
  BlankRecord(blank, len);
  // The records are sorted by number, so the last entry has the highest one.
  long last = table.records.empty() ? 0 : table.records.rbegin()->first;
  for (const auto& target : table.targets) {
    files::RecordFile f(target, len);
    // Asked before ExtendTo, which creates the file; afterwards a new file could not be told from
    // an old one.
    bool fresh = !f.exists();
    // The file has to reach the table's highest record even above the minimum: a minimum of 100
    // with a record 120 gives 120.
    const long want = std::max(table.minRecords, last);
    errno = 0;
    if (!f.ExtendTo(want, blank)) {
      if (problems)
        problems->push_back(Why(f.path(), (fresh ? std::string("cannot be made")
                                                 : "cannot be extended to " + std::to_string(want) + " records") +
                                              " (" + (errno ? std::strerror(errno) : "write failed") + ")"));
      ok = false;
      continue;
    }
    if (fresh) added.push_back(f.path().string());
    int filled = 0, unwritten = 0, err = 0;
    long first = 0;
    for (const auto& [n, e] : table.records) {
      uint8_t rec[kMessageLength];
      f.Read(n, rec, blank);
      if (!IsBlank(rec, len)) continue;  // the installation's own text stays
      // The catalogue layout holds the number as digits from column 66, and a 0 is left blank. The
      // message layout holds it as a 16-bit integer right after the text, 0 included.
      if (narrow) {
        text::PutField(rec, 1, kCatalogueText, e.text);
        if (e.number != 0) text::PutField(rec, 66, 5, std::to_string(e.number));
      } else {
        text::PutField(rec, 1, kMessageText, e.text);
        text::PutI16(rec, kMessageText + 1, e.number);
      }
      // An entry without text and number changes nothing. Skipping it keeps it out of the count,
      // which would otherwise report the same record as filled on every run.
      if (IsBlank(rec, len)) continue;
      errno = 0;
      if (!f.Write(n, rec, blank)) {
        // Only the first failure keeps its record and reason, so a full disk gives one message,
        // such as "3 blank records (record 12 and on)", and not one a record.
        if (unwritten++ == 0) {
          first = n;
          err = errno;
        }
        ok = false;
        continue;
      }
      ++filled;
    }
    if (unwritten > 0 && problems)
      problems->push_back(Why(f.path(), std::to_string(unwritten) + (unwritten == 1 ? " blank record" : " blank records") +
                                            " (record " + std::to_string(first) + (unwritten > 1 ? " and on" : "") +
                                            ") cannot be filled (" + (err ? std::strerror(err) : "write failed") + ")"));
    // A new file is listed already by its path; an old one is listed only when something in it was
    // filled.
    if (filled > 0 && !fresh) added.push_back(f.path().string() + ": " + std::to_string(filled) + " records");
  }
  return ok;
}

namespace {

// Adds "share <TAB> folder" to the share table unless the table names that share already, so
// an installation that mounts the station elsewhere keeps its own line.
bool AddShareLine(const fs::path& table, const std::string& share, const std::string& folder,
                  Result& result) {
  std::string text;
  {
    // The block closes the stream before the table is replaced further down. A table that cannot
    // be opened reads as empty and is then made new.
    std::ifstream in(table, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    size_t tab = line.find('\t');
    // Share names are compared without regard to case, and comment lines do not count, so a
    // commented example does not stop the real line.
    if (!line.empty() && line[0] != '#' && tab != std::string::npos &&
        text::UCase(line.substr(0, tab)) == text::UCase(share))
      return true;
    pos = end + 1;
  }
  // Without this the new share would be joined to a last line that has no line end.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += share + "\t" + folder + "\n";
  errno = 0;
  if (!files::ReplaceAtomic(table, text)) {
    result.problems.push_back(Why(table, errno));
    return false;
  }
  result.added.push_back(table.string() + ": " + share);
  return true;
}

// Prepares one root; a null station means the lab's own. Declared here because Prepare calls it
// before its definition.
bool PrepareOne(const fs::path& root, const fs::path& catalog, Result& result, const Station* station);

}  // namespace

// Prepares the lab's root first, then the stations' roots inside it, then the shares between them
// and last the copies of the stations' masters, which need the files made before. A failed step
// does not stop the later ones; it is noted in `result` and makes the return value false.
bool Prepare(const fs::path& root, const fs::path& catalog, Result& result) {
  files::SyncBatch synced;  // the root's files on the disk once, at the end
  bool ok = PrepareOne(root, catalog, result, nullptr);
  // The stations of the line, each on its own root, reached from the lab through its share.
  for (const auto& st : Stations()) {
    fs::path sroot = root / StationFolder(st.program);
    // The call stands left of `&& ok`, here and below, so that it runs even after an earlier
    // failure.
    ok = PrepareOne(sroot, catalog, result, &st) && ok;
    // PrepareOne leaves the files root set to the station's, so it is put back to the lab's.
    files::SetRoot(root);
    ok = AddShareLine(root / "config" / "shares.txt", st.share, StationFolder(st.program) + "/c",
                      result) && ok;
  }
  // Each station's PC reaches the lab PC and the other stations through the same shares.
  for (const auto& st : Stations()) {
    const fs::path table = root / StationFolder(st.program) / "config" / "shares.txt";
    // Folders in a share table are relative to the root it belongs to. "../../c" climbs from the
    // station's root to the lab's and "../" leads to a neighbour, so both rely on StationFolder
    // being two levels deep.
    ok = AddShareLine(table, "\\\\STATION1\\C", "../../c", result) && ok;
    for (const auto& other : Stations())
      if (std::string(other.program) != st.program)
        ok = AddShareLine(table, other.share, std::string("../") + other.program + "/c", result) && ok;
  }
  // ConfigValue and Map in the next loop have to work on the lab's root.
  files::SetRoot(root);
  // The hub's dye master data sets 2..4 are those of its stations 2..4, as the master copy
  // takes them from the stations' masters.
  for (int n = 2; n <= 4; ++n) {
    const std::string pc = files::ConfigValue("hollck.txt", "Station" + std::to_string(n), "");
    // The setting names a PC, and the station's folder is its name in lower case: KELVB becomes
    // kelvb. Without the setting the name is empty and the set is skipped.
    std::string program = pc;
    for (char& c : program)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const fs::path master = root / StationFolder(program) / "c" / "veskexe" / "data" / "vesk50.80";
    const char* set = n == 2 ? "c:\\veskexe\\data\\VESK50b.80" : n == 3 ? "c:\\veskexe\\data\\VESK50C.80"
                                                                   : "c:\\veskexe\\data\\VESK50D.80";
    std::error_code ec;
    // A set that is there already is never overwritten, and a station without a master is no
    // failure.
    if (program.empty() || !fs::exists(master, ec) || fs::exists(files::Map(set), ec)) continue;
    std::string bytes;
    {
      std::ifstream in(master, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    errno = 0;
    // An empty master is reported as a failure, so that no empty set is made that later runs would
    // keep.
    if (bytes.empty() || !files::ReplaceAtomic(set, bytes)) {
      result.problems.push_back(Why(files::Map(set), errno));
      ok = false;
      continue;
    }
    result.added.push_back(files::Map(set).string());
  }
  // Comes after the last write, so that the batch covers all the files of all the roots.
  if (!synced.Finish()) {
    result.problems.push_back(root.string() + ": not all written to the disk (a sync failed)");
    ok = false;
  }
  return ok;
}

namespace {

// Makes the folders, the settings, the start data and the catalogue files of one root, in that
// order, since the files need their folders. It gives up at once only when the root cannot be made
// or the catalogue folder cannot be read; other failures are noted and the work goes on.
bool PrepareOne(const fs::path& root, const fs::path& catalog, Result& result, const Station* station) {
  files::SetRoot(root);
  bool ok = true;
  std::error_code ec;
  // Returns true for a folder that is there already and lists only those it makes, so a second run
  // reports no folder as added.
  auto folder = [&](const fs::path& p) {
    if (fs::is_directory(p, ec)) return true;
    fs::create_directories(p, ec);
    if (ec) {
      result.problems.push_back(Why(p, ec.message()));
      return false;
    }
    result.added.push_back(p.string());
    return true;
  };
  if (!folder(root)) return false;  // nothing else can be written
  for (const char* sub : {"config", "print", "shares"}) ok = folder(root / sub) && ok;
  for (const auto& w : Folders()) {
    fs::path p = files::Map(w);
    if (p.empty()) {
      result.problems.push_back(w + ": cannot be mapped into the data root");
      ok = false;
      continue;
    }
    ok = folder(p) && ok;
  }
  // Has to come before AddShareLine, which would otherwise make the table without its heading; the
  // file would then exist and the heading would never be written.
  ok = WriteIfMissing(root / "config" / "shares.txt", kSharesTable, result) && ok;
  ok = WriteIfMissing(root / "config" / "ports.txt", kPortsTable, result) && ok;
  ok = WriteIfMissing(root / "config" / "programs.txt", kProgramsTable, result) && ok;
  ok = WriteIfMissing(root / "config" / "hollck.txt", kHubSettings, result) && ok;
  ok = WriteIfMissing(root / "config" / "technician-code.txt", kTechnicianCode, result) && ok;
  ok = WriteIfMissing(root / "config" / "console-password.txt", kConsolePassword, result) && ok;
  ok = WriteIfMissing(root / "config" / "console-technician.txt", kConsoleTechnician, result) && ok;
  if (!station) {
    ok = AddShareLine(root / "config" / "shares.txt", "\\\\STATION1\\C", "c", result) && ok;
    // The dispensing PCs the console copies its stock table to: none of them is a PC of this
    // line, so their folders stay absent and a copy to them shows as not done until an
    // installation mounts them here.
    for (int n = 1; n <= 6; ++n)
      ok = AddShareLine(root / "config" / "shares.txt", "\\\\DIPC" + std::to_string(n) + "\\C",
                        "shares/DIPC" + std::to_string(n) + "/C", result) && ok;
  }
  // The text is shared by all roots, so it is cleared here; otherwise a failure of the root before
  // could be reported for this one.
  StartDataFailure().clear();
  // For the lab, the QC data is not tried once the first start data has failed. A station's hub
  // data is added even when its own start data fails.
  bool data = true;
  if (!station)
    data = AddStartData(result.added) && AddQcStartData(catalog, result.added);
  else {
    if (station->startData) data = station->startData(result.added);
    // The hub that the station program starts on its PC: what the station keeps of its own
    // (its dye master, its machine files) stays; the rest is the lab hub's.
    data = AddStationHubStartData(result.added) && data;
  }
  if (!data) {
    result.problems.push_back(StartDataFailure().empty() ? "start data of " + root.string() + ": cannot be written"
                                                         : StartDataFailure());
    ok = false;
  }

  std::vector<fs::path> tables;
  // An error while opening or walking the folder ends the loop and is looked at after it, so a
  // partly read list is never applied.
  for (fs::directory_iterator it(catalog, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".tsv") tables.push_back(it->path());
  if (ec) {
    result.problems.push_back(catalog.string() + ": cannot be read");
    return false;
  }
  // A folder lists its files in no fixed order. Sorting matters when two tables name the same
  // target: the first fills a record, and the second finds it used and leaves it.
  std::sort(tables.begin(), tables.end());
  for (const auto& t : tables) {
    CatalogTable table;
    if (!ReadTable(t, table, result.problems)) {
      ok = false;
      continue;
    }
    // Collected apart from the result, so that the table's own path can be put before each
    // message.
    std::vector<std::string> unwritten;
    if (!ApplyTable(table, result.added, &unwritten)) {
      // Each catalogue file named with what it lacks and why, for the operator to mend.
      for (const auto& u : unwritten) result.problems.push_back(t.string() + ": " + u);
      if (unwritten.empty()) result.problems.push_back(Why(t, "its catalogue files cannot be written"));
      ok = false;
    }
  }
  return ok;
}

}  // namespace

}  // namespace prepare
