/*
 * Boots the build's two images on an emulated board, makes a list of reports to the module and
 * checks what the run hands back: statuses, logged records, diagnostics, dead loops, counters and
 * the fault. Tests mostly go through Boot, which builds a new board for its run, so nothing
 * carries over between runs. Within a run the reports share the module's state, and their order
 * decides which record is a first occurrence. The helpers supply the expected bytes and texts,
 * while the last tests use the platform or the processor directly to look at its hooks, a failed
 * boot and the firmware's entry.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Hardware/CmosExtendedBank.h"
#include "Platform/Emulator/EmulatedPlatform.h"
#include "Platform/Emulator/GuestStack.h"
#include "Platform/Emulator/EmulatorError.h"
#include "Platform/Emulator/GuestLayout.h"
#include "Platform/Firmware/FirmwareImageEntry.h"
#include "Tests/System/PlatformFixtures.h"
#include "Uefi/EfiStatusValues.h"

namespace vorel::test {
namespace {

using emulator::FaultKind;
using emulator::PlatformOptions;
using rendering::ReportRequest;
using emulator::PlatformRun;


// The record of 0x801000B1 with ten payload bytes, on a clock at 2024-06-15 12:00.
std::vector<std::uint8_t> TypicalRecord(bool firstOccurrence) {
  // Multiplying by 1 or 0 either keeps FirstTime or clears it: the second byte is 24 for a first
  // occurrence and 0 for a later one. LastTime is filled in both forms, and Count stays 1.
  const std::uint8_t stamp = firstOccurrence ? 1 : 0;
  // Fields of several bytes are little-endian, so 0x801000B1 is listed as B1 00 10 80. The list
  // has 30 bytes before the payload and 10 of payload, 40 in all, against a Length of 38; a
  // payload of another size needs another Length.
  return {
      0xBF, 0x01,                                                    // RecordTag 0x01BF
      0x26, 0x00,                                                    // Length 38
      0xB1, 0x00, 0x10, 0x80,                                        // StatusCodeValue
      0x01,                                                          // Marker
      0x0F,                                                          // Severity
      0x08, 0x00,                                                    // EventClass
      0x01, 0x00,                                                    // EventCode
      static_cast<std::uint8_t>(stamp * 20), static_cast<std::uint8_t>(stamp * 24), static_cast<std::uint8_t>(stamp * 6),
      static_cast<std::uint8_t>(stamp * 15), static_cast<std::uint8_t>(stamp * 12), 0x00,  // FirstTime
      0x14, 0x18, 0x06, 0x0F, 0x0C, 0x00,                            // LastTime 20|24-06-15 12:00
      0x01, 0x00, 0x00, 0x00,                                        // Count
      0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,    // payload
  };
}

// Each message and assertion as the listener's text, in arrival order.
std::vector<std::string> Texts(const rendering::Diagnostics& diagnostics) {
  // The arrival list holds only kinds, so each kind keeps its own cursor into its own list. An
  // arrival of message, assertion, message takes messages 0, assertions 0, then messages 1.
  std::vector<std::string> texts;
  std::size_t message = 0;
  std::size_t assertion = 0;
  for (const rendering::Diagnostics::Kind kind : diagnostics.arrival) {
    texts.push_back(kind == rendering::Diagnostics::Kind::kAssertion
                        ? rendering::AssertionLine(diagnostics.assertions.at(assertion++))
                        : diagnostics.messages.at(message++).text);
  }
  return texts;
}

// Four consecutive bytes of the stack's fill pattern, at any alignment.
bool HoldsStackFill(const std::vector<std::uint8_t>& bytes) {
  // Adding to the index instead of subtracting from the size keeps the unsigned bound from
  // wrapping; fewer than four bytes give false.
  for (std::size_t at = 0; at + 4 <= bytes.size(); at++) {
    // A leftover may begin at any byte of the pattern, so each start is tried: phase 3 compares
    // with the fill bytes at 3, 4, 5 and 6. Four phases cover every alignment only while the
    // pattern repeats every four bytes.
    for (std::uint32_t phase = 0; phase < 4; phase++) {
      bool all = true;
      for (std::uint32_t index = 0; index < 4 && all; index++) {
        all = bytes[at + index] == emulator::GuestStack::FillByteAt(phase + index);
      }
      if (all) {
        return true;
      }
    }
  }
  return false;
}

// Settings byte 0x275 = 2 selects the print level of error and informational messages.
machine::BoardConfiguration Verbose() {
  machine::BoardConfiguration configuration;
  configuration.managementController.settings = {{0x275, 2}};
  return configuration;
}

// The board ends with this call, so a test that needs its port accesses or clock afterwards must
// build its own. A fault is left for the caller to check, because some tests expect one.
PlatformRun Boot(const machine::BoardConfiguration& configuration, const PlatformOptions& options,
                const std::vector<ReportRequest>& reports) {
  machine::Board board(configuration);
  return emulator::RunPlatform(board, Images(), options, reports);
}

TEST(PlatformRunTest, TheTypicalReportReachesTheEventLogByteForByte) {
  // The same report twice in one run: the second must meet the state that the first left behind.
  const PlatformRun run = Boot({}, {}, {TypicalReport(), TypicalReport()});

  // The text after the assertion is evaluated only when it fails, so the fault is dereferenced
  // only when there is one.
  ASSERT_FALSE(run.Faulted()) << run.fault->Describe();
  EXPECT_EQ(run.start.status, EFI_SUCCESS);
  EXPECT_EQ(run.start.registeredCallbacks, 1u);
  EXPECT_TRUE(run.start.records.empty());
  // The size is asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(run.reports.size(), 2u);

  const emulator::ReportStage& first = run.reports[0];
  EXPECT_TRUE(first.returned);
  EXPECT_EQ(first.workerResult, EFI_SUCCESS);
  ASSERT_EQ(first.records.size(), 1u);
  EXPECT_EQ(first.records[0].kind, 1u);
  EXPECT_EQ(first.records[0].bytes, TypicalRecord(true));

  ASSERT_EQ(run.reports[1].records.size(), 1u);
  EXPECT_EQ(run.reports[1].records[0].bytes, TypicalRecord(false)) << "a later occurrence has no first stamp";
  EXPECT_EQ(run.reports[1].workerResult, EFI_SUCCESS);
}

TEST(PlatformRunTest, TheStartIsReportedWithTheModulesMessagesAndTheStackIsMeasuredPerStage) {
  const PlatformRun run = Boot(Verbose(), {}, {TypicalReport()});
  ASSERT_FALSE(run.Faulted()) << run.fault->Describe();
  EXPECT_EQ(Texts(run.start.diagnostics), (std::vector<std::string>{"VorelEventWorkerPeiDriverEntryPoint\n"}));
  EXPECT_GT(run.start.instructions, 0u);
  EXPECT_GT(run.start.stackDepth, 0u);
  EXPECT_GT(run.reports[0].stackDepth, 0u);
  // The deepest stack covers the whole run, so neither stage's own depth may exceed it.
  EXPECT_LE(std::max(run.start.stackDepth, run.reports[0].stackDepth), run.deepestStack);
  EXPECT_LT(run.deepestStack, emulator::kStackSize);
  EXPECT_EQ(run.counters.breakpoints, 0u);
  EXPECT_TRUE(run.deadLoops.empty());
}

// A report whose block announces a payload with Size 0 raises an assertion.
ReportRequest AssertingReport() {
  // Only the announced Size changes; the ten payload bytes, the data type and the status code
  // value stay. The report therefore counts as an occurrence of the same event as the typical one.
  ReportRequest report = TypicalReport();
  report.Size = 0;
  return report;
}

TEST(PlatformRunTest, NoRecordCarriesStackLeftovers) {
  const PlatformRun run = Boot(Verbose(), {}, {TypicalReport(), AssertingReport()});
  ASSERT_FALSE(run.Faulted()) << run.fault->Describe();
  // Counts the records looked at, since the loops below would also pass if nothing had been
  // logged.
  std::size_t checked = 0;
  for (const emulator::ReportStage& report : run.reports) {
    for (const rendering::LoggedRecord& record : report.records) {
      EXPECT_FALSE(HoldsStackFill(record.bytes));
      checked++;
    }
    for (const rendering::LoggedRecord& record : report.diagnosticRecords) {
      EXPECT_FALSE(HoldsStackFill(record.bytes)) << "diagnostic record of kind " << record.kind;
      checked++;
    }
  }
  EXPECT_GE(checked, 3u) << "two event records and at least the assertion record";
  // Shows that the second report did take the asserting path, without which its records would
  // prove little.
  EXPECT_FALSE(run.reports[1].diagnostics.assertions.empty());
}

TEST(PlatformRunTest, WithoutTheHandlerPpiTheModuleStaysInactive) {
  PlatformOptions options;
  options.firmware.handlerPpiAbsent = true;
  const PlatformRun run = Boot(Verbose(), options, {TypicalReport()});
  ASSERT_FALSE(run.Faulted()) << run.fault->Describe();
  EXPECT_EQ(run.start.status, EFI_NOT_AVAILABLE_YET);
  EXPECT_EQ(run.start.registeredCallbacks, 0u);
  EXPECT_EQ(Texts(run.start.diagnostics),
            (std::vector<std::string>{"VorelEventWorkerPeiDriverEntryPoint\n",
                                      "Could not find PEI Status Code Handler. PEI VOREL reporting will not work!\n"}));
  // The report is still made and returns to its caller; with no callback registered it just
  // reaches no worker and leaves no record.
  ASSERT_EQ(run.reports.size(), 1u);
  EXPECT_TRUE(run.reports[0].returned);
  EXPECT_EQ(run.reports[0].workerResult, std::nullopt) << "no worker was called";
  EXPECT_TRUE(run.reports[0].records.empty());
}

void ExpectTheSizeAssertion(const rendering::AssertionText& assertion) {
  EXPECT_EQ(assertion.file, "Universal/VorelEventWorker/Pei/VorelEventRecord.cpp");
  EXPECT_EQ(assertion.expression, "VorelEventCodeData.DataHeader.Size > 0");
  // The line number is only required to be present, so edits that move the assertion within its
  // source do not break the tests.
  EXPECT_GT(assertion.line, 0u);
}

TEST(PlatformRunTest, TheAssertionDeadLoopIsReportedWithItsAssertionOrReleasedByPolicy) {
  machine::BoardConfiguration configuration;
  configuration.assertAction = CMOS_ASSERT_ACTION_DEAD_LOOP;
  {
    SCOPED_TRACE("left alone: the run stops at the loop");
    const PlatformRun run = Boot(configuration, {}, {AssertingReport(), TypicalReport()});
    ASSERT_TRUE(run.Faulted());
    EXPECT_EQ(run.fault->kind, FaultKind::kDeadLoop);
    // The fault is located in the function that holds the loop's pause instruction, while the dead
    // loop entry names the image that called it.
    EXPECT_EQ(run.fault->location.image, "VorelEventWorkerPei.efi");
    EXPECT_EQ(run.fault->location.symbol, "CpuDeadLoopPause");
    ASSERT_EQ(run.deadLoops.size(), 1u);
    EXPECT_EQ(run.deadLoops[0].loop.caller.image, "VorelEventWorkerPei.efi");
    EXPECT_FALSE(run.deadLoops[0].loop.released);
    ASSERT_TRUE(run.deadLoops[0].assertion.has_value());
    ExpectTheSizeAssertion(*run.deadLoops[0].assertion);
    ASSERT_TRUE(run.faultAssertion.has_value());
    // The same assertion is expected twice, with the dead loop and with the fault that ended the
    // run.
    ExpectTheSizeAssertion(*run.faultAssertion);
    // The stage that never returned still has its entry, so the list holds one report and not
    // zero.
    ASSERT_EQ(run.reports.size(), 1u) << "the second report is never made";
    EXPECT_FALSE(run.reports[0].returned);
    EXPECT_EQ(run.reports[0].workerResult, std::nullopt);
  }
  {
    SCOPED_TRACE("released after three passes: the run goes on");
    PlatformOptions options;
    options.deadLoop.release = true;
    // The loop is let go after exactly this many passes, which the pass count below must repeat.
    options.deadLoop.passesBeforeRelease = 3;
    const PlatformRun run = Boot(configuration, options, {AssertingReport(), TypicalReport()});
    ASSERT_FALSE(run.Faulted()) << run.fault->Describe();
    ASSERT_EQ(run.deadLoops.size(), 1u);
    EXPECT_EQ(run.deadLoops[0].loop.passes, 3u);
    EXPECT_TRUE(run.deadLoops[0].loop.released);
    ASSERT_EQ(run.reports.size(), 2u);
    EXPECT_TRUE(run.reports[0].returned);
    ASSERT_EQ(run.reports[1].records.size(), 1u);
    // Both reports carry the value 0x801000B1, so the asserting one has already used up the first
    // occurrence and this record's FirstTime is zero.
    EXPECT_EQ(run.reports[1].records[0].bytes, TypicalRecord(false)) << "the asserting report counted first";
  }
}

TEST(PlatformRunTest, TheBreakpointActionIsCountedAndTheReportCompletes) {
  machine::BoardConfiguration configuration;
  configuration.assertAction = CMOS_ASSERT_ACTION_BREAKPOINT;
  const PlatformRun run = Boot(configuration, {}, {AssertingReport()});
  ASSERT_FALSE(run.Faulted()) << run.fault->Describe();
  // One failed assertion gives one breakpoint, and it neither faults the run nor stops the report
  // from returning.
  EXPECT_EQ(run.counters.breakpoints, 1u);
  ASSERT_EQ(run.reports.size(), 1u);
  EXPECT_TRUE(run.reports[0].returned);
}

TEST(PlatformRunTest, ATooSmallBudgetEndsTheRunAsARunawayInBoundedTime) {
  PlatformOptions options;
  // Too few instructions to finish even the start-up, which is why the start has no status below.
  options.instructionBudget = 5000;
  const PlatformRun run = Boot({}, options, {TypicalReport()});
  ASSERT_TRUE(run.Faulted());
  EXPECT_EQ(run.fault->kind, FaultKind::kRunaway);
  // The instruction that crosses the limit is counted too: a budget of 5000 ends at 5001.
  EXPECT_EQ(run.counters.instructions, options.instructionBudget + 1);
  EXPECT_EQ(run.start.status, std::nullopt);
}

TEST(PlatformRunTest, TheModulesTimeStampAndPauseInstructionsAreHookedWhereTheSeamHasThem) {
  machine::Board board;
  // The platform is built but never run: the hooks are already in place after construction.
  const emulator::EmulatedPlatform platform(board, Images(), {});
  const emulator::LoadedImage& module = platform.Processor().Images().at(1);
  // The module is fetched by its position, so its name is checked before anything is concluded
  // from its addresses.
  ASSERT_EQ(module.name, "VorelEventWorkerPei.efi");
  std::vector<std::string> rdtsc;
  std::vector<std::string> pause;
  for (const emulator::DecodedInstruction& instruction : platform.Processor().HookedInstructions()) {
    // The firmware image's hooked instructions are left out.
    if (module.Contains(instruction.address)) {
      // Symbol and offset stay the same when a build moves the function to another address; an
      // offset of 0 is the function's first instruction.
      const std::string where = platform.Processor().Locate(instruction.address).symbol + "+" +
                                std::to_string(platform.Processor().Locate(instruction.address).offset);
      (instruction.kind == emulator::InstructionKind::kRdtsc ? rdtsc : pause).push_back(where);
    }
  }
  EXPECT_EQ(rdtsc, (std::vector<std::string>{"CpuReadTsc+0"}));
  // The comparison is of order as well as content, so the hooks must come in this sequence.
  EXPECT_EQ(pause, (std::vector<std::string>{"CpuPause+0", "CpuDeadLoopPause+0"}));
}

TEST(PlatformRunTest, AFoundationThatCannotStartIsAnErrorOfTheRunNotAGuestFault) {
  PlatformOptions options;
  options.firmware.hobListCapacity = 8;  // no room for the hand-off HOB and the end marker
  machine::Board board;
  try {
    emulator::RunPlatform(board, Images(), options, {TypicalReport()});
    ADD_FAILURE() << "the run went on";
  } catch (const emulator::EmulatorError& error) {
    // The error's type alone is not enough: another failure of the emulator would be caught here
    // too, and only the text tells them apart.
    EXPECT_NE(std::string(error.what()).find("could not boot its Foundation"), std::string::npos) << error.what();
  }
}

TEST(PlatformRunTest, TheFirmwareEntryRefusesABlockWithoutItsSignature) {
  machine::Board board;
  // The processor is put together by hand, without the platform, so that the firmware's entry can
  // be called with a block of the test's choosing.
  emulator::Ia32Emulator cpu(board.bus, board.clock, board.tsc);
  const emulator::LoadedImage& firmware =
      cpu.LoadImage(Images().firmware.image, Images().firmware.symbols, emulator::kFirmwareImageBase);
  // The page must be mapped for the entry to read the block at all; otherwise the refusal would
  // not be what is tested.
  cpu.MapMemory(emulator::kExchangeBase, emulator::kGuestPageSize, UC_PROT_READ | UC_PROT_WRITE);
  const std::uint32_t block[] = {emulator::kExchangeBase};  // all zero: no signature
  const auto result = cpu.Call(firmware.entry, block, 100000);
  // The value may be read only after a call that returned.
  ASSERT_TRUE(result.Returned()) << result.fault->Describe();
  EXPECT_EQ(*result.value, FIRMWARE_IMAGE_BAD_BLOCK);
  EXPECT_TRUE(board.bus.Accesses().empty()) << "nothing was booted";
}

}  // namespace
}  // namespace vorel::test
