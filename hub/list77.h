// Module list77: the paper of the master list's print job.
#pragma once
#include <cstdint>

namespace list77 {

// Sets orientation (1 portrait, 2 landscape), paper length and paper width (tenths of a
// millimetre) for this program's print jobs. The printer's stored defaults, which other
// programs use, are left as they are. True when the settings were taken.
bool SetPaper(int32_t orientation, int16_t length, int16_t width);

}  // namespace list77
