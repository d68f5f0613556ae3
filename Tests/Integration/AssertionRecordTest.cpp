/*
 * Checks what ReportAssertion records and what it does next. The first three tests use the
 * listener fixture and compare record bytes, the framed record and the readable text. The last two
 * put a scripted port device in place of the CMOS extended bank, because the action byte read
 * there decides whether the call returns, hits a breakpoint or loops. The machine and the log
 * outlive a table row, so each row resets what it compares before it reports.
 */
#include <string>
#include <vector>

#include "Hardware/CmosExtendedBank.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Tests/Integration/ListenerFixture.h"
#include "Tests/Support/ByteStrings.h"
#include "Tests/Support/DiagnosticRecordBytes.h"

namespace vorel::test {
namespace {

// `length` characters that differ along the string, so a cut shows where it fell.
std::string Text(std::size_t length, char first) {
  // The letters repeat after 26, so 28 characters from 'a' end in "ab".
  std::string text;
  for (std::size_t index = 0; index < length; index++) {
    text.push_back(static_cast<char>(first + index % 26));
  }
  return text;
}

using AssertionRecordTest = ListenerTest;

TEST_F(AssertionRecordTest, PathAndExpressionAreCutToFitTwoHundredBytes) {
  struct Case {
    const char* name;
    std::size_t fileSize;        // with the zero
    std::size_t expressionSize;  // with the zero
    std::size_t recordSize;
    std::size_t fileKept;        // characters
    std::size_t expressionKept;  // characters
  };
  // A record is 32 bytes plus both strings with their zeros: 32 + 40 + 20 = 92. That leaves 168
  // bytes for text. The path is served first, up to 167, so that one byte remains for the
  // expression's zero. After a path of 100 the expression gets 68, which is 67 characters.
  const Case cases[] = {
      {"40 + 20: nothing cut", 40, 20, 92, 39, 19},
      {"exactly 200: nothing cut", 100, 68, 200, 99, 67},
      {"100 + 100: the expression keeps 67", 100, 100, 200, 99, 67},
      {"path 167: the expression is empty", 167, 30, 200, 166, 0},
      {"path 167, empty expression: nothing cut", 167, 1, 200, 166, 0},
      {"path 168: the path keeps 166", 168, 30, 200, 166, 0},
      {"path 300: the path keeps 166", 300, 2, 200, 166, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiagnosticLogReset();
    // The sizes in the table count the zero, so the string is one shorter; an expression size of 1
    // gives an empty string.
    const std::string file = Text(c.fileSize - 1, 'a');
    const std::string expression = Text(c.expressionSize - 1, 'A');
    PaintStack();

    ReportAssertion(file.c_str(), 0x00012345, expression.c_str());

    const auto records = LoggedRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, DIAGNOSTIC_LOG_KIND_ASSERTION);
    EXPECT_EQ(records[0].bytes.size(), c.recordSize);
    EXPECT_EQ(records[0].bytes,
              AssertionRecordBytes(0x00012345, file.substr(0, c.fileKept), expression.substr(0, c.expressionKept)));
  }
}

TEST_F(AssertionRecordTest, AnAssertionTravelsAsAnUnrecoveredErrorOfTheModuleWithTheDefaultDataType) {
  const std::string longPath = Text(299, 'a');
  struct Case {
    const char* name;
    const char* file;
    const char* expression;
    std::uint16_t size;
  };
  // The short path has 16 characters and the expression 10, each followed by a zero, which makes
  // 60 bytes. The long path runs into the limit of 200.
  const Case cases[] = {
      {"nothing cut", "Library/Some.cpp", "Value != 0", 32 + 17 + 11},
      {"the path cut", longPath.c_str(), "Value != 0", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiagnosticLogReset();
    CaptureFrames();
    ReportAssertion(c.file, 12, c.expression);

    ExpectOneFramedRecord({0x90000002u, 0x03050007u, gEfiStatusCodeSpecificDataGuid, DIAGNOSTIC_LOG_KIND_ASSERTION},
                          c.size);
  }
}

TEST_F(AssertionRecordTest, AFailedCheckReadsAsItsFileLineAndExpression) {
  machine.board.managementController.SetSetting(0x275, 0);  // messages off: assertions do not depend on them
  // This names the line of the ASSERT below, so the two statements must stay next to each other.
  const int line = __LINE__ + 1;
  ASSERT(1 + 1 == 3, "1 + 1 == 3");
  // A condition that holds must leave no record, which the comparison with a single text proves.
  ASSERT(1 + 1 == 2, "never reported");

  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"ASSERT Tests/Integration/AssertionRecordTest.cpp(" +
                                                    std::to_string(line) + "): 1 + 1 == 3\n"});
}

// The CMOS extended bank with a script for its action byte: each read of the data
// port gives the next value, and notes how many records the listener held then
// and which register the index selected.
class ScriptedActionByte : public machine::PortDevice {
 public:
  // The index is left alone here, so a row starts with the value that the previous report put
  // back.
  void Reset(std::vector<std::uint8_t> script) {
    script_ = std::move(script);
    reads_ = 0;
    recordsAtRead.clear();
    indexAtRead.clear();
  }

  std::uint32_t ReadPort(std::uint16_t port, machine::AccessWidth) override {
    if (port == CMOS_EXTENDED_BANK_INDEX_PORT) {
      return index;
    }
    recordsAtRead.push_back(gDiagnosticLog.Count);
    indexAtRead.push_back(index);
    // Past the end of the script the port gives 0. The two notes are still taken, so a surplus
    // read makes the vectors longer than expected and fails the test.
    return reads_ < script_.size() ? script_[reads_++] : 0;
  }
  void WritePort(std::uint16_t port, machine::AccessWidth, std::uint32_t value) override {
    // Only the index can be written, cut to eight bits; a write to the data port has no effect.
    if (port == CMOS_EXTENDED_BANK_INDEX_PORT) {
      index = static_cast<std::uint8_t>(value);
    }
  }

  // Differs from 0x80, so a report that did not restore the index would be noticed.
  std::uint8_t index = 0x2A;
  std::vector<std::uint32_t> recordsAtRead;
  std::vector<std::uint8_t> indexAtRead;

 private:
  std::vector<std::uint8_t> script_;
  std::size_t reads_ = 0;
};

// A bare machine with the scripted bank, so the byte can change between its two reads.
class AssertionActionTest : public MachineTest {
 protected:
  AssertionActionTest() {
    // The device and the firmware are members, so both exist before this body claims the ports and
    // sets the listener.
    machine.bus.Claim(CMOS_EXTENDED_BANK_INDEX_PORT, CMOS_EXTENDED_BANK_DATA_PORT, actionByte);
    StatusCodeRelaySetListener(StatusCodeListenerReceive);
  }

  ScriptedActionByte actionByte;
  NativeFirmware firmware;
};

TEST_F(AssertionActionTest, TheActionByteDecidesBetweenReturnBreakpointAndDeadLoop) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> script;
    std::size_t reads;
    std::uint64_t breakpoints;
    bool deadLoop;
  };
  // The first read decides whether to act at all: 0 returns at once. The second read picks the
  // action, 2 for the breakpoint and the other values tried for the dead loop. So 1 then 2 breaks,
  // while 2 then 0 loops, although a first 0 would have returned.
  const Case cases[] = {
      {"0: return, read once", {0}, 1, 0, false},
      {"2: breakpoint", {2, 2}, 2, 1, false},
      {"1: dead loop", {1, 1}, 2, 0, true},
      {"0xFF: dead loop", {0xFF, 0xFF}, 2, 0, true},
      {"1 then 2: breakpoint", {1, 2}, 2, 1, false},
      {"2 then 0: dead loop", {2, 0}, 2, 0, true},
  };
  // A debugger that lets the loop spin three passes, then releases it.
  machine.cpu.deadLoopHandler = [](volatile std::uint32_t* release, std::uint64_t pass) {
    if (pass == 3) {
      *release = 1;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    actionByte.Reset(c.script);
    DiagnosticLogReset();
    machine.cpu.breakpoints = 0;
    machine.cpu.deadLoopPasses = 0;

    ReportAssertion("Library/Some.cpp", 12, "Value != 0");

    // The record is out before the byte is read; every read selects register 0x80,
    // and the bank's index is back afterwards.
    EXPECT_EQ(actionByte.recordsAtRead, std::vector<std::uint32_t>(c.reads, 1u));
    // The expected vector has c.reads elements, so it checks the number of reads along with the
    // register.
    EXPECT_EQ(actionByte.indexAtRead, std::vector<std::uint8_t>(c.reads, 0x80));
    EXPECT_EQ(actionByte.index, 0x2A);
    EXPECT_EQ(machine.cpu.breakpoints, c.breakpoints);
    EXPECT_EQ(machine.cpu.deadLoopPasses, c.deadLoop ? 3u : 0u);
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"ASSERT Library/Some.cpp(12): Value != 0\n"});
  }
}

TEST_F(AssertionActionTest, TheDeadLoopDoesNotReturnUntilItsVariableIsChanged) {
  actionByte.Reset({1, 1});
  std::uint64_t lastPass = 0;
  machine.cpu.deadLoopHandler = [&](volatile std::uint32_t* release, std::uint64_t pass) {
    EXPECT_EQ(*release, 0u) << "the loop variable starts at 0 and nothing else changes it";
    lastPass = pass;
    // The release value differs from the 1 used in the test above: the loop ends on either
    // non-zero value.
    if (pass == 1000) {
      *release = 0xFFFFFFFF;
    }
  };

  ReportAssertion("Library/Some.cpp", 12, "Value != 0");

  EXPECT_EQ(lastPass, 1000u);
  // The loop pauses once in each pass.
  EXPECT_EQ(machine.cpu.pauses, 1000u);
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"ASSERT Library/Some.cpp(12): Value != 0\n"});
}

}  // namespace
}  // namespace vorel::test
