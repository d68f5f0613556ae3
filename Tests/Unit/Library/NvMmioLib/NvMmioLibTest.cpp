/*
 * Checks NvRead8, NvRead32 and NvWindowUsable against a modelled management controller whose
 * settings can be reached through a memory window or through the index and data ports 0x2E and
 * 0x2F. The window mode set on the controller decides which route a read takes. Expected port
 * traffic is assembled from the fixture's fragments, in the order window register, prelude, data
 * reads, epilogue, and compared with the bus log. The access log has to be cleared after any setup
 * read that is not part of the comparison.
 */
#include <vector>

#include "Hardware/ManagementController.h"
#include "Library/NvMmioLib.h"
#include "Platform/HostCpu/StoreDroppingWindow.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {
namespace {

using machine::In32;
using machine::In8;
using machine::Out32;
using machine::Out8;
using machine::PortOperation;
using Operations = std::vector<PortOperation>;
using Window = machine::ManagementControllerConfiguration::Window;

// These differ from the device and pages the reads select, so a restore that is left out shows.
// The two page bytes, 0x34 and 0x12, are also written out in PortPrelude and PortEpilogue and must
// change together with kEarlierPage.
constexpr std::uint8_t kEarlierIndex = 0x55;
constexpr std::uint8_t kEarlierDevice = 0x03;
constexpr std::uint16_t kEarlierPage = 0x1234;
// Enable bit 31, bus 1, device 0, function 2, register 0x24 in the layout of port 0xCF8.
constexpr std::uint32_t kWindowRegisterAddress = 0x80010224;

// The controller's state as each test finds it: another index, logical device and page.
class NvMmioLibTest : public BoardTest {
 protected:
  NvMmioLibTest() {
    controller().SetPortState(kEarlierIndex, kEarlierDevice, kEarlierPage);
    // Fills 0x20 bytes beyond 0xFFFF because a 32-bit read at 0xFFFE runs on to 0x10001.
    // Neighbours differ by the 13, and the added high byte separates offsets 256 apart, which the
    // product alone would repeat. Offset 0x275 gives 0x1FF1 + 2, stored as 0xF3.
    for (std::uint32_t offset = 0; offset < 0x10020; offset++) {
      controller().SetSetting(offset, static_cast<std::uint8_t>(offset * 13 + (offset >> 8)));
    }
  }

  machine::ManagementController& controller() { return machine.board.managementController; }

  // The configuration read of the window register, which yields `value`.
  static Operations WindowRegisterRead(std::uint32_t value) {
    // The address port holds 0 before the read, so 0 is what gets saved first and written back
    // last.
    return {In32(0xCF8, 0), Out32(0xCF8, kWindowRegisterAddress), In32(0xCFC, value), Out32(0xCF8, 0)};
  }

  // Steps 1 to 12 of a port read: select device 0x0B, save the page, set `page`.
  static Operations PortPrelude(std::uint16_t page) {
    // Index 0x07 selects the logical device; 0xA6 and 0xA7 hold the low and high page bytes. The
    // old index must be read first, since the next write to 0x2E destroys it.
    return {In8(0x2E, kEarlierIndex), Out8(0x2E, 0x07), In8(0x2F, kEarlierDevice), Out8(0x2F, 0x0B),
            Out8(0x2E, 0xA6),         In8(0x2F, 0x34),  Out8(0x2E, 0xA7),          In8(0x2F, 0x12),
            Out8(0x2E, 0xA6),         Out8(0x2F, static_cast<std::uint8_t>(page)), Out8(0x2E, 0xA7),
            Out8(0x2F, static_cast<std::uint8_t>(page >> 8))};
  }

  // The move to another page in the middle of a read: device 0x0B is still selected and the
  // earlier page already saved, so only the two page bytes are written.
  static Operations SetPage(std::uint16_t page) {
    return {Out8(0x2E, 0xA6), Out8(0x2F, static_cast<std::uint8_t>(page)), Out8(0x2E, 0xA7),
            Out8(0x2F, static_cast<std::uint8_t>(page >> 8))};
  }

  // Restoring the page, the logical device and the index.
  static Operations PortEpilogue() {
    // The page goes back while device 0x0B is still selected, and the index comes last because
    // each earlier step overwrites it.
    return {Out8(0x2E, 0xA6), Out8(0x2F, 0x34), Out8(0x2E, 0xA7), Out8(0x2F, 0x12),
            Out8(0x2E, 0x07), Out8(0x2F, kEarlierDevice), Out8(0x2E, kEarlierIndex)};
  }

  // One byte takes two accesses. The expected value comes from the controller's settings, so this
  // helper cannot be static.
  Operations DataRead(std::uint8_t dataRegister, std::uint32_t offset) {
    return {Out8(0x2E, dataRegister), In8(0x2F, controller().Setting(offset))};
  }

  static void Append(Operations& to, const Operations& more) { to.insert(to.end(), more.begin(), more.end()); }

  // Looks at the controller's own state, independently of the logged sequence.
  void ExpectPortStateRestored() {
    EXPECT_EQ(controller().Index(), kEarlierIndex);
    EXPECT_EQ(controller().LogicalDevice(), kEarlierDevice);
    EXPECT_EQ(controller().Page(), kEarlierPage);
  }
};

// The page is offset >> 5 and the data register 0x80 + (offset & 31). For 0x275 that is page 0x13
// and 0x80 + 0x15 = 0x95; for 0xFFFF it is page 0x7FF and register 0x9F.
TEST_F(NvMmioLibTest, ByteReadsThroughThePortsSelectThePageAndRestoreEverything) {
  struct Case {
    const char* name;
    std::uint16_t offset;
    std::uint16_t page;
    std::uint8_t dataRegister;
  };
  const Case cases[] = {
      {"print level selection 0x275", 0x275, 0x0013, 0x95},
      {"last offset 0xFFFF", 0xFFFF, 0x07FF, 0x9F},
      {"offset 0", 0x0000, 0x0000, 0x80},
      {"first byte of page 0x21", 0x0420, 0x0021, 0x80},
  };
  controller().SetWindowMode(Window::kNotProgrammed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.bus.ClearAccesses();

    const UINT8 value = NvRead8(c.offset);

    EXPECT_EQ(value, controller().Setting(c.offset));
    Operations expected = WindowRegisterRead(0);
    Append(expected, PortPrelude(c.page));
    Append(expected, DataRead(c.dataRegister, c.offset));
    Append(expected, PortEpilogue());
    // Four accesses for the window register, then 12 to prepare, 2 for the byte and 7 to restore.
    // The count guards the assembled expectation itself.
    EXPECT_EQ(expected.size(), 4u + 21u);
    EXPECT_EQ(machine.bus.Operations(), expected);
    ExpectPortStateRestored();
  }
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

// Offset 0x427 is byte 7 of page 0x21, so registers 0x87 to 0x8A are read under one page
// selection: 12 + 4 * 2 + 7 = 27 port accesses after the window register.
TEST_F(NvMmioLibTest, AThirtyTwoBitReadThroughThePortsTakesFourDataRegistersLowestFirst) {
  controller().SetWindowMode(Window::kNotAnswering);

  const UINT32 value = NvRead32(0x427);

  EXPECT_EQ(value, controller().Setting32(0x427));
  Operations expected = WindowRegisterRead(0xFFFFFFFF);
  Append(expected, PortPrelude(0x21));
  for (std::uint8_t byte = 0; byte < 4; byte++) {
    Append(expected, DataRead(static_cast<std::uint8_t>(0x87 + byte), 0x427 + byte));
  }
  Append(expected, PortEpilogue());
  EXPECT_EQ(expected.size(), 4u + 27u);
  EXPECT_EQ(machine.bus.Operations(), expected);
  ExpectPortStateRestored();
}

TEST_F(NvMmioLibTest, AThirtyTwoBitReadAcrossAPageContinuesOnTheNextPageAsTheWindowDoes) {
  struct Case {
    const char* name;
    std::uint16_t offset;
    // How many of the four bytes lie before the page boundary, which is also the index of the byte
    // that needs the page switch.
    unsigned bytesOnFirstPage;
  };
  // Offset 0x043D is byte 29 of page 0x21: registers 0x9D, 0x9E and 0x9F, then 0x80 on page 0x22.
  // Offset 0xFFFE goes from page 0x7FF to 0x800 instead of wrapping to page 0.
  const Case cases[] = {
      {"three bytes then one", 0x043D, 3},
      {"two and two", 0x043E, 2},
      {"one then three", 0x043F, 1},
      {"past offset 0xFFFF", 0xFFFE, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller().SetWindowMode(Window::kUsable);
    // The window's value serves as the reference for the port route. Its traffic is cleared below,
    // before the read under test.
    const UINT32 throughWindow = NvRead32(c.offset);
    controller().SetWindowMode(Window::kNotProgrammed);
    machine.bus.ClearAccesses();

    const UINT32 throughPorts = NvRead32(c.offset);

    EXPECT_EQ(throughPorts, throughWindow);
    EXPECT_EQ(throughPorts, controller().Setting32(c.offset));
    const auto firstPage = static_cast<std::uint16_t>(c.offset >> 5);
    Operations expected = WindowRegisterRead(0);
    Append(expected, PortPrelude(firstPage));
    for (unsigned byte = 0; byte < 4; byte++) {
      const std::uint32_t offset = c.offset + byte;
      // Four bytes can cross at most one 32-byte boundary, so one switch is enough.
      if (byte == c.bytesOnFirstPage) {
        Append(expected, SetPage(static_cast<std::uint16_t>(firstPage + 1)));
      }
      Append(expected, DataRead(static_cast<std::uint8_t>(0x80 + (offset & 31)), offset));
    }
    Append(expected, PortEpilogue());
    EXPECT_EQ(machine.bus.Operations(), expected);
    ExpectPortStateRestored();
  }
}

// The probe writes 0xDEADBEEF over the settings at 0x2D to 0x30 and leaves it there, so the
// offsets read here stay clear of those four bytes.
TEST_F(NvMmioLibTest, AUsableWindowIsReadInPlaceAndKeepsTheProbePattern) {
  const std::uint32_t base = controller().WindowBase();

  const UINT8 byte = NvRead8(0x275);
  const UINT32 dword = NvRead32(0x427);

  EXPECT_EQ(byte, controller().Setting(0x275));
  EXPECT_EQ(dword, controller().Setting32(0x427));
  EXPECT_EQ(controller().Setting32(0x2D), 0xDEADBEEFu);
  // Each read: the window register for the probe, then again for the base. No super-I/O access.
  Operations expected = WindowRegisterRead(base);
  Append(expected, WindowRegisterRead(base));
  Append(expected, WindowRegisterRead(base));
  Append(expected, WindowRegisterRead(base));
  EXPECT_EQ(machine.bus.Operations(), expected);
  EXPECT_EQ(controller().Index(), kEarlierIndex);
}

TEST_F(NvMmioLibTest, NoWindowMeansThePortsAndNothingWrittenToTheSettings) {
  struct Case {
    const char* name;
    Window window;
  };
  const Case cases[] = {{"window register 0", Window::kNotProgrammed}, {"window register all ones", Window::kNotAnswering}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller().SetWindowMode(c.window);
    const std::uint32_t probeBefore = controller().Setting32(0x2D);
    machine.bus.ClearAccesses();

    EXPECT_FALSE(NvWindowUsable());
    EXPECT_EQ(NvRead8(0x275), controller().Setting(0x275));

    EXPECT_EQ(controller().Setting32(0x2D), probeBefore);
    const auto operations = machine.bus.Operations();
    // One window register read by NvWindowUsable, another by NvRead8, then the 21 port accesses of
    // a single byte. Index 8 is therefore the first super-I/O access.
    ASSERT_EQ(operations.size(), 4u + 4u + 21u);
    EXPECT_EQ(operations[4 + 4], In8(0x2E, kEarlierIndex));
  }
}

TEST_F(NvMmioLibTest, TheWindowIsUsableOnlyWhenItReadsTheProbeBack) {
  EXPECT_TRUE(NvWindowUsable());
  EXPECT_EQ(controller().Setting32(0x2D), 0xDEADBEEFu);
  controller().SetWindowMode(Window::kNotProgrammed);
  // The pattern from the first call is still in the settings, yet the answer changes, so neither
  // old contents nor an earlier result may decide it.
  EXPECT_FALSE(NvWindowUsable());
}

TEST_F(NvMmioLibTest, AWindowWhoseProbeDoesNotReadBackSendsTheReadThroughThePorts) {
  controller().SetWindowMode(Window::kProbeFails);
  const std::uint32_t base = controller().WindowBase();
  const std::uint32_t probeBefore = controller().Setting32(0x2D);
  // The window register looks usable here, but the store to the four probe bytes is dropped.
  // Reading back yields the seeded bytes 0x49, 0x56, 0x63 and 0x70 instead of the pattern.
  hostcpu::StoreDroppingWindow dropping(controller().ProbeBytes(), 4);

  const UINT8 value = NvRead8(0x275);

  EXPECT_EQ(value, controller().Setting(0x275));
  EXPECT_EQ(dropping.Stores(), 1u);
  EXPECT_EQ(controller().Setting32(0x2D), probeBefore);
  // The window register is read once, for the probe; then the ports.
  Operations expected = WindowRegisterRead(base);
  Append(expected, PortPrelude(0x13));
  Append(expected, DataRead(0x95, 0x275));
  Append(expected, PortEpilogue());
  EXPECT_EQ(machine.bus.Operations(), expected);
  ExpectPortStateRestored();
}

}  // namespace
}  // namespace vorel::test
