// The records the platform's event log holds, as LoggedRecords: the same for a
// log read natively and one copied out of guest memory, since the storage's
// layout is the same in both.
#pragma once

#include <vector>

#include "Platform/Firmware/EventLogStorage.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

std::vector<LoggedRecord> ReadEventLog(const EVENT_LOG_STORAGE& log);

}  // namespace vorel::sim
