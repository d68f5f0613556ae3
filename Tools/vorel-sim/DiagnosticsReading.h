// The listener's diagnostic log turned into messages and assertions, with the
// rendering library: the same for a log read natively and one copied out of
// guest memory, since the log's layout is the same in both.
#pragma once

#include <span>

#include "Platform/Firmware/DiagnosticLog.h"
#include "Platform/Rendering/DiagnosticText.h"
#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

// `memory` reads the strings that %a and the like point at.
Diagnostics ReadDiagnostics(const DIAGNOSTIC_LOG& log, const rendering::MemoryReader& memory);

// One record of the log (of kind DIAGNOSTIC_LOG_KIND_...) added to `diagnostics`;
// a record of another kind is left out.
void AddDiagnostic(Diagnostics& diagnostics, std::uint32_t kind, std::span<const std::uint8_t> record,
                   const rendering::MemoryReader& memory);

}  // namespace vorel::sim
