/*
 * Runs small hand-assembled IA-32 snippets in the emulator and checks how a run that cannot finish
 * is reported. Each snippet is wrapped in an image, loaded at kBlobBase and called; the result
 * then carries a fault with its kind, location, instruction text, detail and registers. Further
 * tests cover errors thrown by device models, exact instruction counts and calls made after a
 * fault.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Platform/Emulator/GuestLayout.h"
#include "Tests/Emulator/BlobMachine.h"

namespace vorel::test {
namespace {

using emulator::FaultKind;

// Small enough that the endless loop ends quickly, yet far above what the other snippets execute.
constexpr std::uint64_t kShortBudget = 1000;

struct FaultCase {
  const char* name;
  std::vector<std::uint8_t> code;
  // Places in the image that hold an absolute address and must be adjusted when it loads at
  // kBlobBase.
  std::vector<std::uint32_t> relocatedRvas;
  FaultKind kind;
  const char* where;        // CodeLocation::Describe()
  const char* instruction;  // as capstone prints it
  const char* detail;       // a part of the detail
};

TEST(GuestFaultTest, EveryFaultStopsTheCallWithWhereWhatAndTheRegisters) {
  // Code starts at RVA 0x1000, so offset 0 of Faulty is 0x00301000 once loaded. In the self-write
  // case the address operand sits two bytes into the instruction, hence the relocation at 0x1002,
  // which turns the stored 0x00401000 into 0x00301000. A call through null faults at address 0,
  // outside the image, so its detail must also name the call instruction that led there.
  const std::vector<FaultCase> cases = {
      {"read of an unmapped data address",
       {0xB9, 0x78, 0x56, 0x34, 0x12, 0xA1, 0x00, 0x00, 0x50, 0x00, 0xC3},  // mov ecx, ..; mov eax, [0x500000]
       {}, FaultKind::kUnmappedAccess, "Blob.efi!Faulty+0x5 (0x00301005)", "mov eax, dword ptr [0x500000]",
       "read of 4 byte(s) at 0x00500000, which is not mapped"},
      {"write through a null pointer",
       {0x31, 0xC0, 0xC7, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC3},  // xor eax, eax; mov dword [eax], 1
       {}, FaultKind::kUnmappedAccess, "Blob.efi!Faulty+0x2 (0x00301002)", "mov dword ptr [eax], 1",
       "write of 4 byte(s) at 0x00000000"},
      {"write into the image's own code",
       {0xC7, 0x05, 0x00, 0x10, 0x40, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC3},  // mov dword [Faulty], 1
       {0x1002}, FaultKind::kProtectedAccess, "Blob.efi!Faulty+0x0 (0x00301000)", "mov dword ptr [0x301000], 1",
       "write of 4 byte(s) at 0x00301000, which the page's protection forbids"},
      {"call through a null pointer",
       {0x31, 0xC0, 0xFF, 0xD0},  // xor eax, eax; call eax
       {}, FaultKind::kUnmappedAccess, "0x00000000 (outside any image)", "(no readable memory at 0x00000000)",
       "fetch of 1 byte(s) at 0x00000000, which is not mapped; the last instruction executed was at "
       "Blob.efi!Faulty+0x2"},
      {"undefined instruction ud2", {0x90, 0x0F, 0x0B}, {}, FaultKind::kUndefinedInstruction,
       "Blob.efi!Faulty+0x1 (0x00301001)", "ud2", "cannot decode"},
      {"divide by zero", {0x31, 0xC9, 0xF7, 0xF1, 0xC3}, {}, FaultKind::kProcessorException,
       "Blob.efi!Faulty+0x2 (0x00301002)", "div ecx", "vector 0 (#DE divide error)"},
      {"halt", {0x90, 0xF4, 0xC3}, {}, FaultKind::kHalted, "Blob.efi!Faulty+0x1 (0x00301001)", "hlt",
       "stopped before the call returned"},
      {"runaway loop", {0x90, 0xEB, 0xFE}, {}, FaultKind::kRunaway, "Blob.efi!Faulty+0x1 (0x00301001)",
       "jmp 0x301001", "no return within 1000 instructions"},
      {"16-bit port access", {0x66, 0xE5, 0x71, 0xC3}, {}, FaultKind::kUndefinedInstruction,
       "Blob.efi!Faulty+0x0 (0x00301000)", "in ax, 0x71", "only 8 and 32 bits are modelled"},
  };
  for (const FaultCase& row : cases) {
    SCOPED_TRACE(row.name);
    // A fresh machine for each row keeps registers, memory and counters of one fault out of the
    // next.
    BlobMachine machine;
    TestImage image = CodeImage(row.code, "Faulty");
    image.relocatedRvas = row.relocatedRvas;
    const auto result = machine.Run(image, {}, kShortBudget);
    ASSERT_FALSE(result.Returned());
    ASSERT_TRUE(result.fault.has_value());
    const emulator::GuestFault& fault = *result.fault;
    EXPECT_EQ(fault.kind, row.kind) << emulator::FaultKindName(fault.kind);
    EXPECT_EQ(fault.location.Describe(), row.where);
    EXPECT_EQ(fault.instruction, row.instruction);
    EXPECT_NE(fault.detail.find(row.detail), std::string::npos) << fault.detail;
    // The saved eip must point at the faulting instruction itself and not at the one after it; for
    // the null call both values are 0.
    EXPECT_EQ(fault.registers.eip, fault.location.address);
    // The bound leaves room for one instruction beyond the budget.
    EXPECT_LE(result.instructions, kShortBudget + 1);

    const std::string report = fault.Describe();
    EXPECT_NE(report.find(row.where), std::string::npos) << report;
    EXPECT_NE(report.find(row.instruction), std::string::npos) << report;
    EXPECT_NE(report.find(emulator::FaultKindName(row.kind)), std::string::npos) << report;
  }
}

TEST(GuestFaultTest, TheRegistersAreThoseAtTheFaultingInstruction) {
  BlobMachine machine;
  // Both registers are loaded before the read through esi faults, so their values show that the
  // snapshot includes the effects of the earlier instructions in the snippet.
  const auto result = machine.Run(CodeImage({
      0xB9, 0x78, 0x56, 0x34, 0x12,  // mov ecx, 0x12345678
      0xBE, 0xEF, 0xBE, 0xAD, 0xDE,  // mov esi, 0xDEADBEEF
      0x8B, 0x06,                    // mov eax, [esi]
      0xC3,
  }));
  ASSERT_TRUE(result.fault.has_value());
  EXPECT_EQ(result.fault->registers.ecx, 0x12345678u);
  EXPECT_EQ(result.fault->registers.esi, 0xDEADBEEFu);
  EXPECT_EQ(result.fault->registers.esp, emulator::kStackTop - 4) << "just the return address pushed";
  // The two moves take five bytes each, which puts the faulting read at offset 10 (0xA) of the
  // code.
  EXPECT_EQ(result.fault->registers.eip, kBlobBase + 0x100A);
  EXPECT_NE(result.fault->Describe().find("ecx=12345678"), std::string::npos);
}

// A device whose model fails: the host reports it as a fault of the run.
class BrokenDevice : public machine::PortDevice {
 public:
  std::uint32_t ReadPort(std::uint16_t, machine::AccessWidth) override { throw std::runtime_error("model exploded"); }
  void WritePort(std::uint16_t, machine::AccessWidth, std::uint32_t) override {}
};

TEST(GuestFaultTest, AnErrorOfAHostModelEndsTheRunAsAFaultNotACrash) {
  BlobMachine machine;
  BrokenDevice device;
  // The claim covers the single port 0x80, so the later write to 0x81 would not reach this device.
  // If the run went on, that write would show in the bus operations checked at the end.
  machine.bus.Claim(0x80, 0x80, device);
  const auto result = machine.Run(CodeImage({0x90, 0xE4, 0x80, 0xE6, 0x81, 0xC3}));  // nop; in al, 0x80; out 0x81, al
  ASSERT_TRUE(result.fault.has_value());
  EXPECT_EQ(result.fault->kind, FaultKind::kHostError);
  EXPECT_EQ(result.fault->detail, "model exploded");
  EXPECT_EQ(result.fault->location.Describe(), "Blob.efi!Blob+0x1 (0x00301001)");
  EXPECT_EQ(machine.bus.Operations().size(), 0u) << "nothing after the failing access runs";
}

// Instructions are counted by translated block; a fault inside a block still
// counts exactly the instructions up to and including the faulting one.
TEST(GuestFaultTest, AFaultInsideABlockCountsTheInstructionsUpToIt) {
  struct CountCase {
    const char* name;
    std::vector<std::uint8_t> code;
    std::uint64_t instructions;
  };
  // The faulting instruction is included in the count: in the first row nop and mov ecx complete
  // and the read is the third. The halt row likewise counts nop and hlt.
  const std::vector<CountCase> cases = {
      {"unmapped read third", {0x90, 0xB9, 0x78, 0x56, 0x34, 0x12, 0xA1, 0x00, 0x00, 0x50, 0x00, 0xC3}, 3},
      {"divide by zero second", {0x31, 0xC9, 0xF7, 0xF1, 0xC3}, 2},
      {"16-bit port access first", {0x66, 0xE5, 0x71, 0xC3}, 1},
      {"halt second", {0x90, 0xF4, 0xC3}, 2},
  };
  for (const CountCase& row : cases) {
    SCOPED_TRACE(row.name);
    BlobMachine machine;
    const auto result = machine.Run(CodeImage(row.code, "Faulty"), {}, kShortBudget);
    ASSERT_TRUE(result.fault.has_value());
    EXPECT_EQ(result.instructions, row.instructions);
    // The call result, the processor's total and the count for the first loaded image must agree,
    // so a correction made after a fault has to reach each of them.
    EXPECT_EQ(machine.cpu.Counters().instructions, row.instructions);
    EXPECT_EQ(machine.cpu.InstructionsIn(0), row.instructions) << "the image's count stops there too";
  }
}

TEST(GuestFaultTest, AFaultedCallLeavesTheProcessorUsableForTheNextCall) {
  BlobMachine machine;
  // The faulting read takes five bytes and its ret one, so the second routine begins at offset 6,
  // RVA 0x1006. It loads 5 into eax and returns.
  TestImage image = CodeImage({0xA1, 0x00, 0x00, 0x50, 0x00, 0xC3, 0xB8, 0x05, 0x00, 0x00, 0x00, 0xC3}, "Faulty");
  image.symbols.push_back({"Fine", 0x1006});
  const emulator::LoadedImage& loaded = machine.Load(image);
  EXPECT_TRUE(machine.cpu.Call(loaded.entry, {}, kShortBudget).fault.has_value());
  // The same machine and image are used without a reload, so leftover state from the fault would
  // show here.
  const auto second = machine.cpu.Call(loaded.RequireSymbol("Fine"), {}, kShortBudget);
  ASSERT_TRUE(second.Returned()) << second.fault->Describe();
  EXPECT_EQ(*second.value, 5u);
}

}  // namespace
}  // namespace vorel::test
