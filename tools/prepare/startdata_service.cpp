// Start data of the service tools on a fresh lab root: the calibration tool's ports and a set
// measured against its simulated valve, and the serial-port tester's preset store with presets
// on page 1 that read registers of the simulated controller, and the device-table editor's
// codes. Written only when missing.
#include <cmath>
#include <string>
#include <vector>

#include "common/records/fixedrecord.h"
#include "platform/files/files.h"
#include "tools/prepare/prepare.h"

namespace prepare {

namespace {

// The calibration tool's file: its ports in record 300 (controller on COM5, balance on COM6,
// where its simulated bench runs) and set 1, levels 1 to 5 (records 1 to 5), measured against
// the simulated valve (2 g per second after a dead time of 0.01 s).
bool CalibrationFile(std::vector<std::string>& added) {
  const char* path = "c:\\veskexe\\data\\ADCCC.DAT";
  fs::path local = files::Map(path);
  std::error_code ec;
  if (local.empty()) return false;
  if (fs::exists(local, ec)) return true;
  const float times[24] = {10, 7.5f, 5, 3, 1.5f, 1, 0.75f, 0.5f, 0.4f, 0.35f, 0.3f, 0.25f,
                           0.2f, 0.15f, 0.12f, 0.1f, 0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f};
  std::string bytes;
  for (int n = 1; n <= 300; ++n) {
    records::FixedRecord<192> r;
    if (n <= 5) {
      for (int k = 1; k <= 24; ++k) {
        r.SetF32(1 + 4 * (k - 1), times[k - 1]);
        r.SetF32(97 + 4 * (k - 1), static_cast<float>(std::round(2.0 * (times[k - 1] - 0.01) * 100) / 100));
      }
    } else if (n == 300) {
      r.SetF32(1, 5);
      r.SetF32(5, 6);
    }
    bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  }
  if (!files::ReplaceAtomic(local, bytes)) return false;
  added.push_back(local.string());
  return true;
}

// The device-table editor's two codes in config/hadr.txt, the ones it ships with, so that an
// installation sees them and can change them. An existing file stays as it is.
bool DeviceTableCodes(std::vector<std::string>& added) {
  const fs::path file = files::Root() / "config" / "hadr.txt";
  std::error_code ec;
  if (fs::exists(file, ec)) return true;
  fs::create_directories(file.parent_path(), ec);
  if (!files::ReplaceAtomic(file,
                            "# Codes of the device-table editor: the table's access code and the technician code\n"
                            "TableAccessCode\t58204729150\n"
                            "TechnicianCode\t7316284059*\n")) {
    StartDataFailure() = file.string() + ": cannot be written";
    return false;
  }
  added.push_back(file.string());
  return true;
}

}  // namespace

bool AddServiceStartData(std::vector<std::string>& added) {
  if (!DeviceTableCodes(added)) return false;
  if (!CalibrationFile(added)) return false;
  const char* store = "c:\\COM_DAT\\COMP.DAT";
  fs::path local = files::Map(store);
  std::error_code ec;
  if (local.empty()) return false;
  if (fs::exists(local, ec)) return true;
  struct Preset {
    const char* name;
    const char* command;
    const char* note;
  };
  // Requests in the controller's frame grammar; the tester frames them (STX, checksum, ETX).
  const Preset presets[] = {
      {"READ D500 (output selection)", "00511FE804", "plc + 0 + 2: STX 00511FE804 sum ETX CR"},
      {"READ D410 (shot time)", "00511F3404", ""},
  };
  std::string bytes;
  for (int n = 1; n <= 120; ++n) {
    records::FixedRecord<700> r;
    r.bytes.fill(' ');
    if (n <= static_cast<int>(std::size(presets))) {
      r.SetText(1, 100, presets[n - 1].name);
      r.SetText(101, 100, presets[n - 1].command);
      r.SetText(201, 500, presets[n - 1].note);
    }
    bytes.append(reinterpret_cast<const char*>(r.data()), r.kLength);
  }
  fs::create_directories(local.parent_path(), ec);
  if (!files::ReplaceAtomic(local, bytes)) return false;
  added.push_back(local.string());
  return true;
}

}  // namespace prepare
