// The stack as the guest reaches it: loads and stores of every width, aligned or
// not, land on the bytes the host sees, and read back as written.
#include <gtest/gtest.h>

#include <vector>

#include "Tests/Emulator/BlobMachine.h"

namespace vorel::test {
namespace {

using emulator::GuestStack;

TEST(GuestStackTest, StoresAndLoadsOfEveryWidthReachTheHostsBytes) {
  BlobMachine machine;
  const auto result = machine.Run(CodeImage({
      0xC7, 0x44, 0x24, 0xF8, 0x77, 0x66, 0x55, 0x44,  // mov dword [esp-8], 0x44556677
      0xC7, 0x44, 0x24, 0xFC, 0x33, 0x22, 0x11, 0x40,  // mov dword [esp-4], 0x40112233
      0xDD, 0x44, 0x24, 0xF8,                          // fld qword [esp-8]
      0xDD, 0x5C, 0x24, 0xF0,                          // fstp qword [esp-16]: eight bytes, not eight-aligned
      0xC6, 0x44, 0x24, 0xF1, 0xAB,                    // mov byte [esp-15], 0xAB
      0x66, 0xC7, 0x44, 0x24, 0xF2, 0xCD, 0xEF,        // mov word [esp-14], 0xEFCD
      0xC7, 0x44, 0x24, 0xE9, 0x01, 0x02, 0x03, 0x04,  // mov dword [esp-23], 0x04030201: unaligned
      0x8B, 0x44, 0x24, 0xF0,                          // mov eax, [esp-16]
      0x8B, 0x4C, 0x24, 0xE9,                          // mov ecx, [esp-23]: unaligned
      0x0F, 0xB7, 0x54, 0x24, 0xF4,                    // movzx edx, word [esp-12]
      0xC3,                                            // ret
  }));
  ASSERT_TRUE(result.Returned()) << result.fault->Describe();
  const emulator::Registers registers = machine.cpu.ReadRegisters();
  EXPECT_EQ(registers.eax, 0xEFCDAB77u);
  EXPECT_EQ(registers.ecx, 0x04030201u);
  EXPECT_EQ(registers.edx, 0x2233u);

  const std::uint32_t entryStack = registers.esp - 4;  // where the return address was
  const std::uint32_t lowest = entryStack - 23;
  std::vector<std::uint8_t> expected = {0x01, 0x02, 0x03, 0x04};
  for (std::uint32_t address = lowest + 4; address < entryStack - 16; address++) {
    expected.push_back(GuestStack::FillByteAt(address));  // never written
  }
  for (const std::uint8_t byte : {0x77, 0xAB, 0xCD, 0xEF, 0x33, 0x22, 0x11, 0x40, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22,
                                  0x11, 0x40}) {
    expected.push_back(byte);
  }
  EXPECT_EQ(machine.cpu.Engine().Read(lowest, 23), expected);
  EXPECT_EQ(machine.cpu.Stack().DeepestUse(), machine.cpu.Stack().Top() - lowest);
}

}  // namespace
}  // namespace vorel::test
