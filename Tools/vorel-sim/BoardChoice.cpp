/*
 * Turns a board name into its parsed board file and the device layout derived from it. LoadBoard
 * picks the folder, checks that the file exists, loads it and passes the result to LayoutOf, which
 * can also be called alone on a file already loaded.
 */
#include "Tools/vorel-sim/BoardChoice.h"

#include "Tools/vorel-sim/ProgramFolder.h"
#include "Tools/vorel-sim/ScenarioError.h"

#ifndef VOREL_SOURCE_BOARDS
#error "VOREL_SOURCE_BOARDS names the source tree's Boards folder"
#endif
#ifndef VOREL_INSTALLED_BOARDS
#error "VOREL_INSTALLED_BOARDS names the installed Boards folder, relative to the program's"
#endif

namespace vorel::sim {

namespace {

// The board files installed with this program, else the source tree's.
std::filesystem::path BoardsFolder() {
  // When BesideProgram returns nothing, the source tree's folder is used, whichever board was
  // asked for.
  return BesideProgram(VOREL_INSTALLED_BOARDS, board::BoardFilePath("", kDefaultBoard))
      .value_or(VOREL_SOURCE_BOARDS);
}

}  // namespace

ChosenBoard LoadBoard(std::string_view name) {
  const std::filesystem::path path = board::BoardFilePath(BoardsFolder(), name);
  std::error_code error;
  // The error_code overload does not throw on a file system failure; it returns false, which ends
  // in the same ScenarioError as a missing file.
  if (!std::filesystem::exists(path, error)) {
    throw ScenarioError(std::string(name), 0, 0, "", "is not a board: there is no " + path.string());
  }
  ChosenBoard chosen{std::string(name), board::LoadBoardFile(path), {}};
  chosen.layout = LayoutOf(chosen.file);
  return chosen;
}

// Values come from two parts of the board file, settings and hardware, and even one device can
// draw on both: settingsBus is a setting, while its device and function numbers are hardware.
machine::BoardLayout LayoutOf(const board::BoardFile& file) {
  machine::BoardLayout layout;
  layout.acpiIoBase = file.settings.acpiIoPortBaseAddress;
  layout.acpiTimerWidth = file.settings.acpiPmTimerWidth;
  layout.clockIndexPort = file.hardware.clockIndexPort;
  layout.clockDataPort = file.hardware.clockDataPort;
  layout.extendedBankIndexPort = file.settings.cmosExtendedBankIndexPort;
  layout.extendedBankDataPort = file.settings.cmosExtendedBankDataPort;
  layout.assertActionRegister = file.hardware.assertActionRegister;
  layout.superIoIndexPort = file.hardware.superIoIndexPort;
  layout.superIoDataPort = file.hardware.superIoDataPort;
  layout.settingsBus = file.settings.managementControllerPciBus;
  layout.settingsDevice = file.hardware.settingsPciDevice;
  layout.settingsFunction = file.hardware.settingsPciFunction;
  return layout;
}

}  // namespace vorel::sim
