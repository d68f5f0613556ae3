/*
 * Checks how the debug print level follows from the selection byte at setting 0x275 and, for
 * selection 9, from the 32-bit setting at 0x427. The same table runs with the management
 * controller's window usable and with it not programmed, where the settings are read through
 * ports. Counting bus operations shows which route was taken and how many settings were read.
 */
#include <vector>

#include "Library/DiagnosticRecordsLib.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {
namespace {

using Window = machine::ManagementControllerConfiguration::Window;

using DebugPrintLevelTest = BoardTest;

TEST_F(DebugPrintLevelTest, EachSelectionByteGivesItsLevelThroughTheWindowAndThroughThePorts) {
  struct Case {
    const char* name;
    std::uint8_t selection;
    std::uint32_t custom;  // the 32-bit setting at 0x427
    std::uint32_t level;
  };
  // Rows that must ignore the custom setting hold 0xFFFFFFFF there, so a level taken from it by
  // mistake would show.
  const Case cases[] = {
      {"0: nothing", 0, 0xFFFFFFFF, 0x00000000},
      {"1: errors", 1, 0xFFFFFFFF, 0x80000000},
      {"2: informational", 2, 0xFFFFFFFF, 0x80000046},
      {"3: verbose", 3, 0xFFFFFFFF, 0x80004046},
      {"4: unassigned", 4, 0xFFFFFFFF, 0x00000000},
      {"7: unassigned", 7, 0xFFFFFFFF, 0x00000000},
      {"8: unassigned", 8, 0xFFFFFFFF, 0x00000000},
      {"9 with 0x00000040", 9, 0x00000040, 0x00000040},
      {"9 with 0", 9, 0x00000000, 0x00000000},
      {"9 with 0x12345678", 9, 0x12345678, 0x12345678},
      {"10: all", 10, 0xFFFFFFFF, 0x804041CE},
      {"11: unassigned", 11, 0xFFFFFFFF, 0x00000000},
      {"0xFF: unassigned", 0xFF, 0xFFFFFFFF, 0x00000000},
  };
  for (const Window window : {Window::kUsable, Window::kNotProgrammed}) {
    machine.board.managementController.SetWindowMode(window);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (window == Window::kUsable ? " through the window" : " through the ports"));
      machine.board.managementController.SetSetting(0x275, c.selection);
      machine.board.managementController.SetSetting32(0x427, c.custom);
      // Comes after the settings are placed, so that the count below starts from the read itself.
      machine.bus.ClearAccesses();

      EXPECT_EQ(ReadDebugPrintLevel(), c.level);

      // One settings read, two for selection 9: a configuration read per probe and
      // per window read, or 21 and 27 port operations after the probe's.
      const std::size_t reads = c.selection == 9 ? 2 : 1;
      // Through the window this gives 8, or 16 for selection 9. Through the ports it gives 4 + 21
      // = 25, or 8 + 21 + 27 = 56.
      const std::size_t expected = window == Window::kUsable ? reads * 8 : reads * 4 + 21 + (reads - 1) * 27;
      EXPECT_EQ(machine.bus.Operations().size(), expected);
    }
  }
}

// Changing the setting between two calls shows that no earlier level is cached.
TEST_F(DebugPrintLevelTest, TheLevelIsReadAnewEveryTime) {
  machine.board.managementController.SetSetting(0x275, 1);
  EXPECT_EQ(ReadDebugPrintLevel(), 0x80000000u);
  machine.board.managementController.SetSetting(0x275, 2);
  EXPECT_EQ(ReadDebugPrintLevel(), 0x80000046u);
}

}  // namespace
}  // namespace vorel::test
