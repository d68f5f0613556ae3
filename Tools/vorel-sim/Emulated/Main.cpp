// vorel-sim: boots the module image on a described platform, replays a list of
// status-code reports, and shows what the event log received, what the module
// printed and asserted, and what it did to the machine.
#include <cstdlib>

#include "Tools/vorel-sim/CommandLine.h"
#include "Tools/vorel-sim/Emulated/EmulatedRunner.h"

#ifndef VOREL_IMAGE_DIR
#error "VOREL_IMAGE_DIR names the folder of the built images"
#endif

namespace {

// The images of the build this program belongs to, unless VOREL_IMAGE_DIR names others.
std::filesystem::path ImageDirectory() {
  const char* chosen = std::getenv("VOREL_IMAGE_DIR");
  return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen) : std::filesystem::path(VOREL_IMAGE_DIR);
}

}  // namespace

int main(int argc, char** argv) {
  return vorel::sim::RunCommandLine(
      argc, argv, "vorel-sim",
      "Boots VorelEventWorkerPei.efi on a described platform and replays status-code reports "
      "(docs/scenario-format.md, docs/json-output.md)",
      [](const vorel::sim::Scenario& scenario, const vorel::sim::RunOptions& options) {
        return vorel::sim::RunEmulated(scenario, options, ImageDirectory());
      });
}
