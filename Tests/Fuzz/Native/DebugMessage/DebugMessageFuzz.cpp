// Fuzz target of the diagnostics path: ReportDebugMessage with any level, any
// format bytes and 24 argument words (as many as the record's argument area
// holds), at any print level the controller's settings select; and
// ReportAssertion with any file and expression texts and line. Every record the
// listener receives must hold only what came in: the level, the format copied
// with its zero, the argument words in order and then zeros; the file and the
// expression, each cut as the record's 200 bytes require and ended by a zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DiagnosticRecords.h"
#include "Hardware/CmosExtendedBank.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Platform/Firmware/StatusCodeListener.h"
#include "Tests/Fuzz/Native/Support/FuzzInput.h"
#include "Tests/Fuzz/Native/Support/FuzzPlatform.h"

namespace {

using vorel::fuzz::FuzzInput;
using vorel::fuzz::Require;

// FuzzDebugMessage spells out words 0 to 23 in its call, so a change of the area's size needs that
// call changed too.
constexpr std::size_t kArgumentWords = DEBUG_MESSAGE_ARGUMENT_AREA_SIZE / sizeof(std::uint32_t);
constexpr std::uint32_t kPrintLevelSelectionOffset = 0x275;
constexpr std::uint32_t kPrintLevelCustomOffset = 0x427;
// CMOS extended-bank register 0x80: 0 returns, 2 breaks, anything else loops.
constexpr std::uint8_t kAssertActions[] = {0, 2, 1};
// Compared byte for byte with the expression in the record, so it must match the module's
// assertion text exactly, spaces included.
constexpr char kPackingOverflow[] = "(CHAR8 *)BaseListMarker <= FormatString";

// The pointers lead into gDiagnosticLog itself, in log order, so they must be used before the log
// is reset or written again.
std::vector<const DIAGNOSTIC_LOG_ENTRY*> EntriesOf(std::uint32_t kind) {
  std::vector<const DIAGNOSTIC_LOG_ENTRY*> entries;
  for (std::uint32_t index = 0; index < gDiagnosticLog.Count; index++) {
    if (gDiagnosticLog.Entries[index].Kind == kind) {
      entries.push_back(&gDiagnosticLog.Entries[index]);
    }
  }
  return entries;
}

// The file and expression texts of an assertion record.
void CheckAssertionRecord(const DIAGNOSTIC_LOG_ENTRY& entry, const std::vector<std::uint8_t>& file,
                          const std::vector<std::uint8_t>& expression, std::uint32_t line) {
  Require(entry.Size <= ASSERTION_RECORD_SIZE, "an assertion record is at most 200 bytes");
  // The least size is two bytes of text, the zeros of two empty texts. This also keeps the
  // subtraction for textBytes from wrapping.
  Require(entry.Size > ASSERTION_RECORD_TEXT_OFFSET + 1, "an assertion record holds two ended texts");
  ASSERTION_RECORD record;
  // The whole structure is copied whatever the entry's size; the text checks below stay within
  // textBytes, so bytes past the entry are not judged.
  std::memcpy(&record, entry.Record, sizeof(record));
  Require(record.LineNumber == line, "the record carries the line");
  const std::uint8_t head[ASSERTION_RECORD_DATA_HEADER_SIZE] = {};
  Require(std::memcmp(record.DataHeader, head, sizeof(head)) == 0 && record.FileNameSize == 0 &&
              record.FileNameReference == 0,
          "the head fields other than the line are zero");
  const std::size_t textBytes = entry.Size - ASSERTION_RECORD_TEXT_OFFSET;
  const char* text = record.Text;
  const std::size_t fileKept = strnlen(text, textBytes);
  // At least one byte must remain after the file's zero, or the length left for the expression
  // would be 0 and its own zero missing.
  Require(fileKept + 1 < textBytes, "the file text ends within the record");
  const std::size_t expressionKept = strnlen(text + fileKept + 1, textBytes - fileKept - 1);
  // Nothing may follow the second zero: file "a.c" and expression "x" need exactly 3 + 1 + 1 + 1 =
  // 6 text bytes.
  Require(fileKept + 1 + expressionKept + 1 == textBytes, "the expression ends the record with its zero");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  Require(fileKept <= file.size() && std::equal(bytes, bytes + fileKept, file.begin()),
          "the file text is the start of the file name");
  Require(expressionKept <= expression.size() &&
              std::equal(bytes + fileKept + 1, bytes + fileKept + 1 + expressionKept, expression.begin()),
          "the expression text is the start of the expression");
  // Kept lengths are compared with full input lengths, which counts on neither text having a zero
  // byte inside. If the file name is shortened, nothing of the expression may remain.
  Require(fileKept == file.size() || expressionKept == 0, "the expression gives way before the file name is cut");
  Require(expressionKept == expression.size() || entry.Size == ASSERTION_RECORD_SIZE,
          "a text is cut only when the record is full");
}

// Sends one message and works out from its level, its length and the log which of three outcomes
// is due: no record, a message record, or the assertion that the arguments overflowed their area.
void FuzzDebugMessage(FuzzInput& input, vorel::fuzz::FuzzPlatform& platform) {
  const std::uint32_t level = input.Take<std::uint32_t>();
  std::uint32_t words[kArgumentWords];
  for (std::uint32_t& word : words) {
    word = input.Take<std::uint32_t>();
  }
  std::vector<std::uint8_t> format = input.TakeText();
  // The zero counts in format.size() from here on, in both the length limit and the record size.
  format.push_back(0);
  const char* text = reinterpret_cast<const char*>(format.data());

  // Read before the log is reset, so that the log holds only what ReportDebugMessage leaves.
  const std::uint32_t printLevel = ReadDebugPrintLevel();
  DiagnosticLogReset();
  platform.Call("ReportDebugMessage", vorel::fuzz::kCallBound, [&] {
    ReportDebugMessage(level, text, words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7],
                       words[8], words[9], words[10], words[11], words[12], words[13], words[14], words[15], words[16],
                       words[17], words[18], words[19], words[20], words[21], words[22], words[23]);
    return 0u;
  });

  const auto messages = EntriesOf(DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE);
  const auto assertions = EntriesOf(DIAGNOSTIC_LOG_KIND_ASSERTION);
  Require(messages.size() <= 1, "one message gives at most one record");
  // One shared bit is enough for a message to pass: level 0x40 passes a print level of 0x80000046,
  // level 0x08 does not.
  if ((level & printLevel) == 0 || format.size() > DEBUG_MESSAGE_MAXIMUM_FORMAT_SIZE) {
    Require(gDiagnosticLog.Count == 0, "a message below the print level or too long leaves nothing");
    return;
  }
  for (const DIAGNOSTIC_LOG_ENTRY* assertion : assertions) {
    const char* expression = reinterpret_cast<const char*>(assertion->Record) + ASSERTION_RECORD_TEXT_OFFSET;
    // Steps over the file text and its zero to reach the expression.
    expression += strnlen(expression, ASSERTION_RECORD_TEXT_SIZE) + 1;
    Require(std::strcmp(expression, kPackingOverflow) == 0, "the only assertion is the argument area's");
  }
  // Assertion entries count as one however many there are, so a message record and an overflow
  // assertion together fail, as does neither.
  Require(messages.size() + (assertions.empty() ? 0 : 1) == 1, "a message either goes out or its arguments overflow");
  if (messages.empty()) {
    return;
  }

  const DIAGNOSTIC_LOG_ENTRY& entry = *messages.front();
  // The format lies last in the record, so the record's size varies with it: "ab" adds 3 bytes to
  // the offset.
  Require(entry.Size == DEBUG_MESSAGE_FORMAT_OFFSET + format.size(), "the record ends with the format's zero");
  DEBUG_MESSAGE_RECORD record;
  std::memcpy(&record, entry.Record, sizeof(record));
  Require(record.ErrorLevel == level, "the record carries the level");
  Require(std::memcmp(record.Format, format.data(), format.size()) == 0, "the record carries the format");
  std::uint32_t packed[kArgumentWords];
  std::memcpy(packed, record.Arguments, sizeof(packed));
  // How many words the format consumes is not worked out here; any matching run from the start is
  // accepted, and the rest must be zero. With words 5, 0, 7 and an area of 5, 0, 0, the run is 2
  // long, as the zero word matches too, and the third must be 0.
  std::size_t taken = 0;
  while (taken < kArgumentWords && packed[taken] == words[taken]) {
    taken++;
  }
  for (std::size_t index = taken; index < kArgumentWords; index++) {
    Require(packed[index] == 0, "the argument area holds the words in order, then zeros");
  }
}

// Reports one assertion, then checks its record and that the processor did what the CMOS action
// byte asks: return, break or loop.
void FuzzAssertion(FuzzInput& input, vorel::fuzz::FuzzPlatform& platform) {
  const std::uint32_t line = input.Take<std::uint32_t>();
  const std::vector<std::uint8_t> file = input.TakeText();
  const std::vector<std::uint8_t> expression = input.TakeText();
  // The copies get the ending zero the call needs; the originals stay without it for the length
  // comparisons in CheckAssertionRecord.
  std::vector<std::uint8_t> fileText(file), expressionText(expression);
  fileText.push_back(0);
  expressionText.push_back(0);

  DiagnosticLogReset();
  // Both counters are running totals, so only their change across the call tells what this
  // assertion did.
  const std::uint64_t breakpoints = platform.cpu.breakpoints;
  const std::uint64_t released = platform.deadLoopsReleased;
  platform.Call("ReportAssertion", vorel::fuzz::kCallBound, [&] {
    ReportAssertion(reinterpret_cast<const char*>(fileText.data()), line,
                    reinterpret_cast<const char*>(expressionText.data()));
    return 0u;
  });
  const auto assertions = EntriesOf(DIAGNOSTIC_LOG_KIND_ASSERTION);
  Require(assertions.size() == 1 && gDiagnosticLog.Count == 1, "one assertion gives one record and nothing else");
  CheckAssertionRecord(*assertions.front(), file, expression, line);
  const std::uint8_t action = platform.board.cmosExtendedBank.Byte(CMOS_ASSERT_ACTION_REGISTER);
  // Action 0 must release no dead loop, action 2 must add exactly one breakpoint and release none,
  // and action 1 must have a loop released.
  Require((platform.cpu.breakpoints - breakpoints == 1) == (action == 2), "action 2 stops at one breakpoint");
  Require((platform.deadLoopsReleased != released) == (action != 0 && action != 2), "other actions loop");
}

}  // namespace

// Bit 0 of the choice byte picks the path, bits 3 and 4 the window, and all bits above bit 0 the
// action, modulo 3. A choice of 0x0D fuzzes an assertion with action 0 and window mode 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  vorel::machine::BoardConfiguration configuration;
  const std::uint8_t choice = input.Take<std::uint8_t>();
  configuration.assertAction = kAssertActions[(choice >> 1) % sizeof(kAssertActions)];
  configuration.managementController.window =
      static_cast<vorel::machine::ManagementControllerConfiguration::Window>((choice >> 3) % 4);
  configuration.managementController.settings = {{kPrintLevelSelectionOffset, input.Take<std::uint8_t>()}};
  // Must follow the assignment above, which replaces the whole settings list. The level is taken
  // whatever the selector says, so the input's layout stays the same.
  vorel::fuzz::AddSetting32(configuration.managementController, kPrintLevelCustomOffset, input.Take<std::uint32_t>());
  vorel::fuzz::FuzzPlatform platform(configuration);
  platform.SetSelectors(vorel::fuzz::TakeSelectors(input));
  if ((choice & 1) == 0) {
    FuzzDebugMessage(input, platform);
  } else {
    FuzzAssertion(input, platform);
  }
  return 0;
}
