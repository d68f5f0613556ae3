// The firmware configuration file that hands a scenario's reports to the QEMU
// board's PEIM (its layout: Platform/QemuBoardPeim/ReplayedReports.h).
#pragma once

#include <cstdint>
#include <vector>

#include "Tools/vorel-sim/ReplayPlan.h"

namespace vorel::sim {

std::vector<std::uint8_t> ReplayedReportsFile(const std::vector<rendering::ReportRequest>& requests);

}  // namespace vorel::sim
