// The benchmark's native half: times the typical replay with the module linked
// into this 32-bit process and prints {"reports": N, "seconds": S} for the
// host half (vorel-benchmark) to set beside the emulated figure.
//
//   vorel-native-throughput N
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Benchmarks/TypicalReplay.h"
#include "Tools/vorel-sim/Native/NativeRunner.h"

int main(int argc, char** argv) {
  const long reports = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (reports < 2) {
    std::fprintf(stderr, "usage: vorel-native-throughput REPORTS (2 or more)\n");
    return 2;
  }
  try {
    const double seconds = vorel::bench::ReplaySeconds(static_cast<std::uint32_t>(reports), [](const auto& scenario) {
      vorel::sim::RunOptions options;
      options.board = VOREL_BOARD_NAME;  // the board this build's module is for, its layout the default
      vorel::sim::RunNative(scenario, options);
    });
    std::printf("{\"reports\": %ld, \"seconds\": %.6f}\n", reports - 1, seconds);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vorel-native-throughput: %s\n", error.what());
    return 3;
  }
}
