/*
 * Checks that one store of settings looks right from each way into it: direct calls, the memory
 * window by offset, and the index and data ports 0x2E and 0x2F. Tests plant a value through one
 * way and read it through another, so a wrong address calculation on either side shows up. The
 * window's address is itself read through PCI configuration ports 0xCF8 and 0xCFC, and the window
 * mode decides what that read gives and whether stores to the probe bytes land.
 */
#include <stdexcept>

#include "Platform/Machine/ManagementController.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {
namespace {

using Window = machine::ManagementControllerConfiguration::Window;

using ManagementControllerTest = BoardTest;

TEST_F(ManagementControllerTest, TheWindowRegisterAnswersOnBus1Device0Function2PerWindowMode) {
  auto& controller = machine.board.managementController;
  struct Case {
    const char* name;
    Window window;
    std::uint32_t reads;
  };
  const Case cases[] = {
      {"usable: the storage's own address", Window::kUsable, controller.WindowBase()},
      {"probe fails: still reported", Window::kProbeFails, controller.WindowBase()},
      {"not programmed", Window::kNotProgrammed, 0x00000000},
      {"not answering", Window::kNotAnswering, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller.SetWindowMode(c.window);
    // 0x80010224 is the enable bit, bus 1, device 0, function 2 and register 0x24; the write below
    // selects register 0 of the same function, which reads 0 even in the mode that answers all
    // ones at 0x24.
    CpuIoWrite32(0xCF8, 0x80010224);
    EXPECT_EQ(CpuIoRead32(0xCFC), c.reads);
    CpuIoWrite32(0xCF8, 0x80010200);
    EXPECT_EQ(CpuIoRead32(0xCFC), 0u) << "the rest of the header reads 0";
  }
  // The probe bytes lie at offset 0x2D of the window, so stepping back by 0x2D gives its start;
  // the register holds just the low 32 bits of that host address.
  EXPECT_EQ(controller.WindowBase(), static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(controller.ProbeBytes() - 0x2D)));
  controller.SetWindowMode(Window::kUsable);
  controller.SetWindowBase(0xFE000000);
  EXPECT_EQ(controller.WindowRegister(), 0xFE000000u);
}

TEST_F(ManagementControllerTest, WindowAccessesByOffsetAreLittleEndianAndDropProbeStoresWhenAsked) {
  machine::ManagementController& controller = machine.board.managementController;
  controller.SetSetting32(0x427, 0x44332211);
  EXPECT_EQ(controller.ReadWindow(0x427, 4), 0x44332211u);
  // The bytes from 0x427 up are 11 22 33 44, so two bytes from 0x428 are 22 33, read as 0x3322.
  EXPECT_EQ(controller.ReadWindow(0x428, 2), 0x3322u);
  // The two low bytes are the region's last settings, still 0; the two above lie outside and read
  // 0xFF each.
  EXPECT_EQ(controller.ReadWindow(controller.kSettingsSize - 2, 4), 0xFFFF0000u) << "beyond the region reads all ones";

  controller.WriteWindow(0x2D, 4, 0xDEADBEEF);
  EXPECT_EQ(controller.Setting32(0x2D), 0xDEADBEEFu);

  controller.SetWindowMode(Window::kProbeFails);
  // A store that overlaps the probe is dropped whole, so 0x2C, outside the probe, stays 0 too.
  controller.WriteWindow(0x2C, 2, 0x1234);  // touches 0x2D
  controller.WriteWindow(0x2D, 4, 0);
  controller.WriteWindow(0x28, 4, 0xA1A2A3A4);  // ends before the probe
  EXPECT_EQ(controller.Setting32(0x2D), 0xDEADBEEFu);
  EXPECT_EQ(controller.Setting(0x2C), 0x00);
  EXPECT_EQ(controller.Setting32(0x28), 0xA1A2A3A4u);
}

TEST_F(ManagementControllerTest, ThePortInterfaceShowsTheSettingsOfThePageThatDevice0x0BSelects) {
  machine::ManagementController& controller = machine.board.managementController;
  controller.SetSetting(0x275, 0x02);
  controller.SetSetting(0xFFFF, 0x5C);

  CpuIoWrite8(0x2E, 0xA6);
  EXPECT_EQ(CpuIoRead8(0x2F), 0xFF) << "page registers belong to device 0x0B only";
  CpuIoWrite8(0x2E, 0x07);
  CpuIoWrite8(0x2F, 0x0B);
  // Registers 0xA6 and 0xA7 take the low and high byte of the page, and 0x80 to 0x9F show its 32
  // bytes. Page 0x0013 starts at 0x13 * 0x20 = 0x260, so index 0x95 shows 0x260 + 0x15 = 0x275.
  CpuIoWrite8(0x2E, 0xA6);
  CpuIoWrite8(0x2F, 0x13);
  CpuIoWrite8(0x2E, 0xA7);
  CpuIoWrite8(0x2F, 0x00);
  CpuIoWrite8(0x2E, 0x95);
  EXPECT_EQ(CpuIoRead8(0x2F), 0x02);
  CpuIoWrite8(0x2F, 0x77);
  EXPECT_EQ(CpuIoRead8(0x2F), 0x02) << "the data registers are read-only";
  EXPECT_EQ(CpuIoRead8(0x2E), 0x95) << "the index port reads back";

  CpuIoWrite8(0x2E, 0xA6);
  CpuIoWrite8(0x2F, 0xFF);
  CpuIoWrite8(0x2E, 0xA7);
  CpuIoWrite8(0x2F, 0x07);
  // Page 0x07FF starts at 0xFFE0, and index 0x9F adds 0x1F to reach 0xFFFF.
  CpuIoWrite8(0x2E, 0x9F);
  EXPECT_EQ(CpuIoRead8(0x2F), 0x5C);
  EXPECT_EQ(controller.Page(), 0x07FF);
  EXPECT_EQ(controller.LogicalDevice(), 0x0B);

  CpuIoWrite8(0x2E, 0xA7);
  CpuIoWrite8(0x2F, 0xFF);
  CpuIoWrite8(0x2E, 0x80);
  EXPECT_EQ(CpuIoRead8(0x2F), 0xFF) << "a page beyond the region reads all ones";
}

TEST_F(ManagementControllerTest, TheConfigurationSetsWindowAndSettings) {
  machine::BoardConfiguration configuration;
  configuration.managementController.window = Window::kNotAnswering;
  configuration.managementController.settings = {{0x275, 9}, {0x427, 0x40}};
  // Only this board's model is looked at; no processor drives it.
  machine::Board board(configuration);
  EXPECT_EQ(board.managementController.WindowRegister(), 0xFFFFFFFFu);
  EXPECT_EQ(board.managementController.Setting(0x275), 9);
  // One byte was configured, so the three above it read 0.
  EXPECT_EQ(board.managementController.Setting32(0x427), 0x40u);
  EXPECT_THROW(board.managementController.SetSetting(machine::ManagementController::kSettingsSize, 1), std::out_of_range);
}

}  // namespace
}  // namespace vorel::test
