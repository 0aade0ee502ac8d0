// Start data of the service tools on a fresh lab root: the serial-port tester's preset store
// with presets on page 1 that read registers of the simulated controller. Written only when
// missing.
#include <string>
#include <vector>

#include "common/records/fixedrecord.h"
#include "platform/files/files.h"
#include "tools/prepare/prepare.h"

namespace prepare {

bool AddServiceStartData(std::vector<std::string>& added) {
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
