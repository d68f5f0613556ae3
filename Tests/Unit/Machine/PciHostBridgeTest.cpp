/*
 * Drives the configuration address at 0xCF8 and the data window at 0xCFC, with a tagged function
 * attached at bus 0, device 3, function 1. The tag returns its own value with the register offset
 * in the low byte and logs the offsets it was asked for, so a test sees both what was answered and
 * whether the function was reached.
 */
#include <stdexcept>
#include <vector>

#include "Platform/Machine/PciHostBridge.h"
#include "Tests/Support/NativeBoard.h"
#include "Tests/Support/TaggedPciFunction.h"

namespace vorel::test {
namespace {

using machine::AccessWidth;

class PciHostBridgeTest : public BoardTest {
 protected:
  PciHostBridgeTest() { machine.board.pciHostBridge.Attach(0, 3, 1, function); }

  std::uint32_t ReadData(std::uint32_t address, std::uint16_t port = 0xCFC, AccessWidth width = AccessWidth::kDword) {
    machine.bus.Write(0xCF8, AccessWidth::kDword, address, true);
    return machine.bus.Read(port, width, true);
  }

  TaggedPciFunction function{0x11223300u};
};

TEST_F(PciHostBridgeTest, AConfigurationReadReachesTheFunctionAtItsPlace) {
  EXPECT_EQ(ReadData(0x80001940), 0x11223340u);  // bus 0, device 3, function 1, register 0x40
  EXPECT_EQ(function.offsets, std::vector<std::uint8_t>{0x40});
  EXPECT_EQ(machine.bus.Read(0xCF8, AccessWidth::kDword, true), 0x80001940u);
}

TEST_F(PciHostBridgeTest, NoAnswerReadsAllOnes) {
  struct Case {
    const char* name;
    std::uint32_t address;
  };
  // Against 0x80001940, the second address differs in the function number (2 instead of 1) and the
  // third in the bus number.
  for (const Case& row : {Case{"enable bit clear", 0x00001940}, Case{"no function there", 0x80001A40},
                          Case{"another bus", 0x80011940}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadData(row.address), 0xFFFFFFFFu);
  }
  // The all ones came from the bridge; the function was not even asked.
  EXPECT_TRUE(function.offsets.empty());
}

TEST_F(PciHostBridgeTest, ByteReadsOfTheDataWindowTakeTheirLane) {
  // Port 0xCFE is byte 2 of the dword 0x11223340, hence 0x22.
  EXPECT_EQ(ReadData(0x80001940, 0xCFE, AccessWidth::kByte), 0x22u);
}

TEST_F(PciHostBridgeTest, OnlyADwordWriteLatchesTheAddress) {
  machine.bus.Write(0xCF8, AccessWidth::kDword, 0x80001940, true);
  machine.bus.Write(0xCF8, AccessWidth::kByte, 0x00, true);
  EXPECT_EQ(machine.board.pciHostBridge.Address(), 0x80001940u);
}

TEST_F(PciHostBridgeTest, APlaceTakesOneFunction) {
  TaggedPciFunction other{0x11223300u};
  EXPECT_THROW(machine.board.pciHostBridge.Attach(0, 3, 1, other), std::logic_error);
}

}  // namespace
}  // namespace vorel::test
