// vorel-sim-native: the scenario runner of the native build, printing what
// vorel-sim prints, so that the two can be compared.
#include "Tools/vorel-sim/CommandLine.h"
#include "Tools/vorel-sim/Native/NativeRunner.h"

int main(int argc, char** argv) {
  return vorel::sim::RunCommandLine(argc, argv, "vorel-sim-native",
                                    "Boots the natively linked module on a described platform and replays "
                                    "status-code reports",
                                    vorel::sim::RunNative);
}
