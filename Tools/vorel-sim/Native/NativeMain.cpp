// vorel-sim-native: the scenario runner of the native build, printing what
// vorel-sim prints, so that the two can be compared.
#include <sys/personality.h>
#include <unistd.h>

#include "Tools/vorel-sim/CommandLine.h"
#include "Tools/vorel-sim/Native/NativeRunner.h"

namespace {

constexpr unsigned long kQueryPersonality = 0xFFFFFFFF;

// Natively the controller's settings window is memory of this process, and the
// window register reports its address; with the address space laid out at
// random, that address (and so the trace) would change from run to run. The
// program starts itself once more without the randomisation where the system
// allows it, and carries on as it is where it does not.
void RestartWithFixedAddresses(char** argv) {
  const int current = personality(kQueryPersonality);
  if (current == -1 || (current & ADDR_NO_RANDOMIZE) != 0) {
    return;
  }
  if (personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE) == -1) {
    return;
  }
  execv("/proc/self/exe", argv);
}

}  // namespace

int main(int argc, char** argv) {
  RestartWithFixedAddresses(argv);
  return vorel::sim::RunCommandLine(
      argc, argv,
      {.name = "vorel-sim-native",
       .description = "Boots the natively linked module on a described platform and replays status-code reports",
       .runner = vorel::sim::RunNative,
       .versionDetails = [] { return std::string("the module linked into this program"); },
       .environment = {}});
}
