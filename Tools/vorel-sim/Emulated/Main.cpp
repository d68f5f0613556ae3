// vorel-sim: boots the module image on a described platform, replays a list of
// status-code reports, and shows what the event log received, what the module
// printed and asserted, and what it did to the machine.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "Platform/Emulator/EmulatedPlatform.h"
#include "Tools/vorel-sim/BoardChoice.h"
#include "Tools/vorel-sim/CommandLine.h"
#include "Tools/vorel-sim/Emulated/EmulatedRunner.h"
#include "Tools/vorel-sim/Emulated/ImageFolder.h"
#include "Tools/vorel-sim/ProgramFolder.h"
#include "Tools/vorel-sim/Ovmf/OvmfRunner.h"
#include "Tools/vorel-sim/Sha256.h"

#ifndef VOREL_IMAGE_DIR
#error "VOREL_IMAGE_DIR names the folder of the built images"
#endif
#ifndef VOREL_INSTALLED_IMAGES
#error "VOREL_INSTALLED_IMAGES names the installed images' folder, relative to the program's"
#endif

namespace {

constexpr const char* kImageSuffix = ".efi";
constexpr const char* kFirmwareFileSuffix = ".ffs";

// The default board's images: those installed with this program, else those
// of the build it belongs to.
std::filesystem::path OwnImageDirectory() {
  const std::string module = std::string(vorel::emulator::PlatformImages::kModuleName) + kImageSuffix;
  return vorel::sim::BesideProgram(VOREL_INSTALLED_IMAGES, module).value_or(VOREL_IMAGE_DIR);
}

// The images a board's build made: the default board's own; for another, the
// folder the default's image build makes for it beside them (qemu/) where there
// is one, else its own image build's (build/image-example).
std::filesystem::path BuiltImageDirectory(const std::string& board) {
  const std::filesystem::path own = OwnImageDirectory();
  if (board == vorel::sim::kDefaultBoard) {
    return own;
  }
  const std::filesystem::path inside = own / board;
  std::error_code error;
  return std::filesystem::is_directory(inside, error) ? inside : std::filesystem::path(own.string() + "-" + board);
}

// The images of the board this program runs, unless VOREL_IMAGE_DIR names others.
std::filesystem::path ImageDirectory(const std::string& board = std::string(vorel::sim::kDefaultBoard)) {
  const char* chosen = std::getenv("VOREL_IMAGE_DIR");
  return chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen) : BuiltImageDirectory(board);
}

// "image  PATH  sha256 HASH" for each image a run may load.
std::string ImageHashes() {
  using vorel::emulator::PlatformImages;
  std::string lines;
  const std::string module = PlatformImages::kModuleName;
  const std::string firmware = PlatformImages::kFirmwareName;
  for (const std::string& name : {module + kImageSuffix, module + kFirmwareFileSuffix, firmware + kImageSuffix}) {
    const std::filesystem::path path = ImageDirectory() / name;
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    lines += (lines.empty() ? "image " : "\nimage ") + path.string() +
             (file ? "  sha256 " + vorel::sim::Sha256Hex(bytes) : "  (cannot be read)");
  }
  return lines;
}

// The ovmf machine's parts: the qemu board's images, Debian's 32-bit OVMF and
// QEMU, unless the environment names others.
vorel::sim::OvmfMachine OvmfMachine() {
  vorel::sim::OvmfMachine machine;
  machine.boardImages = ImageDirectory(std::string(vorel::sim::kOvmfBoard));
  if (const char* code = std::getenv("VOREL_OVMF_CODE"); code != nullptr && *code != '\0') {
    machine.firmwareCode = code;
  }
  if (const char* variables = std::getenv("VOREL_OVMF_VARS"); variables != nullptr && *variables != '\0') {
    machine.firmwareVariables = variables;
  }
  if (const char* qemu = std::getenv("VOREL_QEMU"); qemu != nullptr && *qemu != '\0') {
    machine.qemu = qemu;
  }
  return machine;
}

}  // namespace

int main(int argc, char** argv) {
  return vorel::sim::RunCommandLine(
      argc, argv,
      {.name = "vorel-sim",
       .description = "Boots VorelEventWorkerPei.efi on a described platform and replays status-code reports "
                      "(docs/scenario-format.md, docs/json-output.md)",
       .runner =
           [](const vorel::sim::Scenario& scenario, const vorel::sim::RunOptions& options) {
             if (options.machine == vorel::sim::Machine::kOvmf) {
               return vorel::sim::RunOnOvmf(scenario, options, OvmfMachine());
             }
             return vorel::sim::RunEmulated(
                 scenario, options,
                 [&options](vorel::emulator::ImageSource module) {
                   return vorel::sim::LoadImageFolder(ImageDirectory(options.board),
                                                      BuiltImageDirectory(options.board), module, std::cerr);
                 },
                 ImageDirectory(options.board));
           },
       .versionDetails = ImageHashes,
       .environment = "  VOREL_IMAGE_DIR  the folder of the module image to run, VorelEventWorkerPei.efi, with its\n"
                      "                   link map VorelEventWorkerPei.map where there is one (it names the\n"
                      "                   functions of a fault); default: the images installed with the\n"
                      "                   program (" VOREL_INSTALLED_IMAGES " beside it), else\n"
                      "                   " VOREL_IMAGE_DIR ", and with --board <board> their <board>/\n"
                      "                   folder or the folder beside them named with -<board>; the qemu\n"
                      "                   board's images (--machine ovmf) in its qemu/ folder\n"
                      "  VOREL_OVMF_CODE  the 32-bit OVMF code image (--machine ovmf); default\n"
                      "                   /usr/share/OVMF/OVMF32_CODE_4M.secboot.fd\n"
                      "  VOREL_OVMF_VARS  its variable store, copied for each run; default\n"
                      "                   /usr/share/OVMF/OVMF32_VARS_4M.fd\n"
                      "  VOREL_QEMU       the QEMU program; default qemu-system-i386\n"});
}
