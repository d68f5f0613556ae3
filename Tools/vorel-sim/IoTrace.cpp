#include "Tools/vorel-sim/IoTrace.h"

#include <algorithm>

namespace vorel::sim {

IoAccess PortTraceEntry(const machine::PortAccess& access) {
  return {access.time,
          "port",
          access.operation.port,
          static_cast<std::uint8_t>(access.operation.width),
          access.operation.direction == machine::AccessDirection::kWrite,
          access.operation.value};
}

std::vector<IoAccess> MergeByTime(std::vector<IoAccess> ports, const std::vector<IoAccess>& window) {
  ports.insert(ports.end(), window.begin(), window.end());
  std::stable_sort(ports.begin(), ports.end(),
                   [](const IoAccess& first, const IoAccess& second) { return first.picoseconds < second.picoseconds; });
  return ports;
}

}  // namespace vorel::sim
