// The machine half of a scenario: the board configuration it describes, the raw
// overrides applied once the board exists, and the clock registers read back
// without side effects. Both runners build their board through here.
#pragma once

#include "Platform/Machine/Board.h"
#include "Tools/vorel-sim/Scenario.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

// The scenario's machine on the board of `layout`.
machine::BoardConfiguration BoardConfigurationFor(const Scenario& scenario, const machine::BoardLayout& layout);

// What the configuration cannot say: raw clock registers, the update flag,
// 32-bit settings.
void ApplyOverrides(machine::Board& board, const Scenario& scenario);

ClockRegisters ReadClockRegisters(machine::RealTimeClock& clock);

MachineState ReadMachineState(const machine::Board& board);

}  // namespace vorel::sim
