/*
 * Exercises the byte bank behind ports 0x72 (index) and 0x73 (data): a test selects a byte on the
 * bus, moves data, and compares the result with what Byte() finds in the model. The last test
 * builds its own machine, since the configuration has to be given at construction.
 */
#include "Platform/Machine/CmosExtendedBank.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {
namespace {

using machine::AccessWidth;

class CmosExtendedBankTest : public BoardTest {
 protected:
  machine::CmosExtendedBank& Bank() { return machine.board.cmosExtendedBank; }
};

// Bit 7 is dropped both from the index and by Byte(), so 0x80 and 0x00 are one byte, and 0xFF
// selects 0x7F.
TEST_F(CmosExtendedBankTest, TheBankDecodesTheLowSevenBitsOfTheIndex) {
  machine.bus.Write(0x72, AccessWidth::kByte, 0x80, true);
  machine.bus.Write(0x73, AccessWidth::kByte, 0x5A, true);
  EXPECT_EQ(Bank().Byte(0x00), 0x5A);
  machine.bus.Write(0x72, AccessWidth::kByte, 0x00, true);
  EXPECT_EQ(machine.bus.Read(0x73, AccessWidth::kByte, true), 0x5Au);
  machine.bus.Write(0x72, AccessWidth::kByte, 0xFF, true);
  machine.bus.Write(0x73, AccessWidth::kByte, 0x01, true);
  EXPECT_EQ(Bank().Byte(0x7F), 0x01);
  EXPECT_EQ(Bank().Byte(0x80), 0x5A);
}

TEST_F(CmosExtendedBankTest, TheIndexPortReadsBackTheWholeByte) {
  machine.bus.Write(0x72, AccessWidth::kByte, 0xC3, true);
  EXPECT_EQ(machine.bus.Read(0x72, AccessWidth::kByte, true), 0xC3u);
}

TEST(CmosExtendedBankBoardTest, TheBoardPutsTheAssertActionInRegister0x80) {
  machine::BoardConfiguration configuration;
  configuration.assertAction = 0x02;
  NativeBoard machine(configuration);
  EXPECT_EQ(machine.board.cmosExtendedBank.Byte(0x80), 0x02);
}

}  // namespace
}  // namespace vorel::test
