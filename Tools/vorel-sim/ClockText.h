// The clock registers as a firmware engineer reads them: the time they hold in
// the data mode and hour format register B gives, and that form itself.
#pragma once

#include <string>

#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

// "2024-03-14 09:26:53" in 24-hour form, or a note that a register does not decode.
std::string ClockTimeText(const ClockRegisters& clock);

// "BCD, 24-hour, valid", with ", updates halted" while register B's SET bit is set.
std::string ClockFormText(const ClockRegisters& clock);

}  // namespace vorel::sim
