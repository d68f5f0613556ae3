// How the benchmark states a replay's throughput: reports per second over the
// host seconds the timed reports added to a run of one, or no figure when they
// added none that the host's clock could see (too few reports: the two runs'
// own variation is larger than the reports' time, and the difference can come
// out zero or below).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace vorel::bench {

inline std::optional<double> ReportsPerSecond(std::uint32_t reports, double seconds) {
  if (reports == 0 || !(seconds > 0)) {
    return std::nullopt;
  }
  return reports / seconds;
}

inline std::string ThroughputText(std::uint32_t reports, double seconds) {
  const std::optional<double> rate = ReportsPerSecond(reports, seconds);
  if (!rate) {
    return fmt::format("not measured: too few reports to time ({} beside a run of one)", reports);
  }
  return fmt::format("{:>10.0f} reports/s  ({:.3f} s)", *rate, seconds);
}

}  // namespace vorel::bench
