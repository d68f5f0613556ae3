/*
 * Reports debug messages, through the DEBUG macro or directly, and compares the records that reach
 * the listener. The print level from the settings and the size of the format are tested before the
 * scan that packs the arguments. A message stopped by either of these two tests disappears
 * silently, while a null format or too many arguments leaves an assertion in its place. Several
 * tests walk through a table, and each row clears the log before it reports, because the log and
 * the board settings carry over from row to row.
 */
#include <functional>
#include <string>
#include <vector>

#include "Library/DiagnosticRecordsLib.h"
#include "Library/StatusCodeReporting.h"
#include "Tests/Integration/ListenerFixture.h"
#include "Tests/Support/ByteStrings.h"
#include "Tests/Support/DiagnosticRecordBytes.h"

namespace vorel::test {
namespace {

constexpr const char* kEntryName = "VorelEventWorkerPeiDriverEntryPoint";
// Compared character by character with the recorded expression, so it has to follow the wording of
// the check that reports the overflow.
constexpr const char* kOverflowAssertion = "(CHAR8 *)BaseListMarker <= FormatString";

// A %a argument is recorded as a 4-byte address, not as the text it points to, so just the low 32
// bits of the pointer are kept.
std::uint32_t AddressOf(const char* text) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text)); }

using DebugMessageRecordTest = ListenerTest;

// The argument area holds only the address of the name, and the format starts at offset 100
// however few arguments there are. Three characters and a zero make 104 bytes. Turning the record
// into text follows that address, so the string must still exist by then, as a literal does.
TEST_F(DebugMessageRecordTest, TheEntryMessageIsOneAddressAndItsFormatAtOffset100) {
  PaintStack();
  DEBUG((DEBUG_INFO, "%a\n", kEntryName));

  const auto records = LoggedRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE);
  EXPECT_EQ(records[0].bytes.size(), 104u);
  EXPECT_EQ(records[0].bytes, DebugMessageRecordBytes(DEBUG_INFO, PackedArguments({{AddressOf(kEntryName), 4}}), "%a\n"));
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"VorelEventWorkerPeiDriverEntryPoint\n"});
}

// Selection 0 sends nothing, 1 sends errors, 2, 3 and 10 send both levels, and 9 takes the custom
// mask from the second setting. The other values tried, 7 and 0xFF, send nothing. With 9 and 0x40
// only the informational bit is set, so "info" alone is expected.
TEST_F(DebugMessageRecordTest, ThePrintLevelOfTheSettingsDecidesWhichLevelsGoOut) {
  struct Case {
    const char* name;
    std::uint8_t selection;
    std::uint32_t custom;
    bool errors;
    bool informational;
  };
  const Case cases[] = {
      {"0", 0, 0, false, false},          {"1", 1, 0, true, false},
      {"2", 2, 0, true, true},            {"3", 3, 0, true, true},
      {"10", 10, 0, true, true},          {"7", 7, 0, false, false},
      {"0xFF", 0xFF, 0, false, false},    {"9 with 0x40", 9, 0x40, false, true},
      {"9 with 0", 9, 0, false, false},   {"9 with 0x80000000", 9, 0x80000000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.board.managementController.SetSetting(0x275, c.selection);
    // Written for each row, even where the selection ignores it, so that no mask is left over from
    // the row before.
    machine.board.managementController.SetSetting32(0x427, c.custom);
    DiagnosticLogReset();

    DEBUG((DEBUG_ERROR, "error\n"));
    DEBUG((DEBUG_INFO, "info\n"));
    // A level of 0 shares no bit with a mask, so it is dropped under each selection in the table.
    DEBUG((0u, "never\n"));

    std::vector<std::string> expected;
    if (c.errors) {
      expected.push_back("error\n");
    }
    if (c.informational) {
      expected.push_back("info\n");
    }
    EXPECT_EQ(LoggedTexts(), expected);
  }
}

TEST_F(DebugMessageRecordTest, ArgumentsArePackedByTheFormatScanWithNothingElseInTheArea) {
  struct Case {
    const char* format;
    // The calls are wrapped because each row passes its own number and types of variadic
    // arguments.
    std::function<void()> report;
    Bytes arguments;
  };
  // All eight bytes differ, so a lost half or a wrong byte order would show.
  const std::uint64_t wide = 0x1122334455667788ull;
  // %d and %X take 4 bytes, %lx, %Lx and %lp take 8, and c, s and r stay at 4 even with l. A star
  // takes 4 bytes of its own ahead of the value, so "%*lx" packs 4 + 8 = 12. Nothing is taken for
  // %%, for #, u or i, or for a format that breaks off after % or l. The spare 1 passed in those
  // rows would show up if the scan took it.
  const Case cases[] = {
      {"%d%lx", [&] { ReportDebugMessage(DEBUG_INFO, "%d%lx", 7, wide); }, PackedArguments({{7, 4}, {wide, 8}})},
      {"%-08.3lx", [&] { ReportDebugMessage(DEBUG_INFO, "%-08.3lx", wide); }, PackedArguments({{wide, 8}})},
      {"%+d% d", [&] { ReportDebugMessage(DEBUG_INFO, "%+d% d", 5, 9); }, PackedArguments({{5, 4}, {9, 4}})},
      {"%+ 5Lx", [&] { ReportDebugMessage(DEBUG_INFO, "%+ 5Lx", wide); }, PackedArguments({{wide, 8}})},
      {"%*d", [&] { ReportDebugMessage(DEBUG_INFO, "%*d", 5, 9); }, PackedArguments({{5, 4}, {9, 4}})},
      {"%*lx", [&] { ReportDebugMessage(DEBUG_INFO, "%*lx", 5, wide); }, PackedArguments({{5, 4}, {wide, 8}})},
      {"%l*x", [&] { ReportDebugMessage(DEBUG_INFO, "%l*x", 5, wide); }, PackedArguments({{5, 4}, {wide, 8}})},
      {"%%d", [&] { ReportDebugMessage(DEBUG_INFO, "%%d", 1); }, {}},
      {"a lone % at the end", [&] { ReportDebugMessage(DEBUG_INFO, "x%", 1); }, {}},
      {"%l at the end", [&] { ReportDebugMessage(DEBUG_INFO, "x%l", 1); }, {}},
      {"%* at the end", [&] { ReportDebugMessage(DEBUG_INFO, "x%*", 6, 1); }, PackedArguments({{6, 4}})},
      {"%#x", [&] { ReportDebugMessage(DEBUG_INFO, "%#x", 1); }, {}},
      {"%u", [&] { ReportDebugMessage(DEBUG_INFO, "%u", 1); }, {}},
      {"%i", [&] { ReportDebugMessage(DEBUG_INFO, "%i", 1); }, {}},
      {"%lc", [&] { ReportDebugMessage(DEBUG_INFO, "%lc", 'q', 1); }, PackedArguments({{'q', 4}})},
      {"%ls", [&] { ReportDebugMessage(DEBUG_INFO, "%ls", 0x1234u, 1); }, PackedArguments({{0x1234, 4}})},
      {"%lr", [&] { ReportDebugMessage(DEBUG_INFO, "%lr", EFI_UNSUPPORTED, 1); }, PackedArguments({{EFI_UNSUPPORTED, 4}})},
      {"%p %X %lp", [&] { ReportDebugMessage(DEBUG_INFO, "%p %X %lp", 1u, 2u, wide); },
       PackedArguments({{1, 4}, {2, 4}, {wide, 8}})},
      {"%a %g %t %c", [&] { ReportDebugMessage(DEBUG_INFO, "%a %g %t %c", 1u, 2u, 3u, 4u); },
       PackedArguments({{1, 4}, {2, 4}, {3, 4}, {4, 4}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    DiagnosticLogReset();
    PaintStack();
    c.report();

    const auto records = LoggedRecords();
    ASSERT_EQ(records.size(), 1u);
    // The format is read back from the record because some rows hold a label in its place, such as
    // "a lone % at the end". Reading stops at the zero, and the size check below then proves that
    // nothing follows it.
    const std::string format(reinterpret_cast<const char*>(records[0].bytes.data()) + 100);
    EXPECT_EQ(records[0].bytes, DebugMessageRecordBytes(DEBUG_INFO, c.arguments, format));
    EXPECT_EQ(records[0].bytes.size(), 100 + format.size() + 1);
  }
}

// The argument area holds 96 bytes, which twelve 8-byte values or twenty-four 4-byte values fill
// exactly.
TEST_F(DebugMessageRecordTest, NinetySixArgumentBytesFitAndOneWordMoreDropsTheMessage) {
  // Each byte of k * a equals k for k up to 12, so a misplaced argument can be told by its value.
  const std::uint64_t a = 0x0101010101010101ull;
  ReportDebugMessage(DEBUG_INFO, "%lx%lx%lx%lx%lx%lx%lx%lx%lx%lx%lx%lx", a, 2 * a, 3 * a, 4 * a, 5 * a, 6 * a, 7 * a,
                     8 * a, 9 * a, 10 * a, 11 * a, 12 * a);
  ReportDebugMessage(DEBUG_INFO, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                     11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24);
  auto records = LoggedRecords();
  ASSERT_EQ(records.size(), 2u);
  Bytes twelve;
  Bytes twentyFour;
  for (std::uint64_t index = 1; index <= 12; index++) {
    AppendLittleEndian(twelve, index * a, 8);
  }
  for (std::uint64_t index = 1; index <= 24; index++) {
    AppendLittleEndian(twentyFour, index, 4);
  }
  EXPECT_EQ(records[0].bytes, DebugMessageRecordBytes(DEBUG_INFO, twelve, "%lx%lx%lx%lx%lx%lx%lx%lx%lx%lx%lx%lx"));
  EXPECT_EQ(records[1].bytes,
            DebugMessageRecordBytes(DEBUG_INFO, twentyFour, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d"));

  struct Case {
    const char* name;
    std::function<void()> report;
  };
  // Each row needs 100 bytes, 4 too many: 25 * 4, then 12 * 8 + 4 for the star, then 23 * 4 + 8.
  // In the last row one word is still free, but the 8-byte value does not fit into it.
  const Case overflows[] = {
      {"a 25th %d", [] { ReportDebugMessage(DEBUG_INFO, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d",
                                            1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                            20, 21, 22, 23, 24, 25); }},
      {"a * beyond twelve %lx", [a] { ReportDebugMessage(DEBUG_INFO, "%lx%lx%lx%lx%lx%lx%lx%lx%lx%lx%lx%lx%*", a, a,
                                                          a, a, a, a, a, a, a, a, a, a, 1); }},
      {"a %lx on the last word", [] { ReportDebugMessage(DEBUG_INFO, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%lx",
                                                          1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                          18, 19, 20, 21, 22, 23, 24ull); }},
  };
  for (const Case& c : overflows) {
    SCOPED_TRACE(c.name);
    DiagnosticLogReset();
    c.report();
    records = LoggedRecords();
    // The assertion is the only record, so the message is not sent in a shortened form either.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, DIAGNOSTIC_LOG_KIND_ASSERTION);
    EXPECT_EQ(rendering::DecodeAssertion(records[0].bytes).expression, kOverflowAssertion);
    EXPECT_EQ(rendering::DecodeAssertion(records[0].bytes).file, "Library/DiagnosticRecordsLib/DebugArgumentPacking.cpp");
  }
}

// The largest record is 100 + 103 + 1 = 204 bytes. One more character would need 205, and that
// message leaves neither a record nor an assertion.
TEST_F(DebugMessageRecordTest, AFormatOf103CharactersIsReportedAndOneOf104IsDroppedSilently) {
  const std::string longest(103, 'f');
  const std::string tooLong(104, 'f');
  ReportDebugMessage(DEBUG_ERROR, longest.c_str());
  ReportDebugMessage(DEBUG_ERROR, tooLong.c_str());

  const auto records = LoggedRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bytes.size(), 204u);
  EXPECT_EQ(records[0].bytes, DebugMessageRecordBytes(DEBUG_ERROR, {}, longest));
}

TEST_F(DebugMessageRecordTest, TheLevelAndTheFormatSizeAreTestedBeforeTheFormatIsCheckedOrScanned) {
  // 25 %d (100 argument bytes, one word too many) in a format of 104 characters.
  std::string overflowing;
  for (int index = 0; index < 25; index++) {
    overflowing += "%d";
  }
  // These 50 characters are copied before the resize below, so the size test would let them pass
  // and the print level has to drop the message.
  const std::string overflowingFits = overflowing;
  // Appends 54 characters after the 25 conversions, which makes the format too long while its
  // arguments still overflow.
  overflowing.resize(104, 'f');
  struct Case {
    const char* name;
    std::uint8_t selection;
    std::function<void()> report;
  };
  // No row may leave even an assertion. Selection 1 drops informational messages before a null
  // format or surplus arguments are looked at. Selection 10 lets them through, so in the last row
  // the size test has to act before the scan.
  const Case cases[] = {
      {"a null format below the print level", 1, [] { ReportDebugMessage(DEBUG_INFO, nullptr); }},
      {"overflowing arguments below the print level", 1,
       [&] { ReportDebugMessage(DEBUG_INFO, overflowingFits.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25); }},
      {"overflowing arguments in a format of 104 characters", 10,
       [&] { ReportDebugMessage(DEBUG_INFO, overflowing.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.board.managementController.SetSetting(0x275, c.selection);
    DiagnosticLogReset();
    c.report();
    EXPECT_TRUE(LoggedRecords().empty());
  }
}

TEST_F(DebugMessageRecordTest, AMessageTravelsAsADebugCodeOfTheModuleWithTheDebugDataType) {
  const std::string longest(103, 'f');
  struct Case {
    const char* name;
    std::function<void()> report;
    std::uint16_t size;
  };
  // The sizes are 100 bytes plus the format and its zero: 100 + 3 + 1 = 104, 100 + 32 + 1 = 133
  // and 100 + 103 + 1 = 204.
  const Case cases[] = {
      {"the entry message", [] { DEBUG((DEBUG_INFO, "%a\n", kEntryName)); }, 104},
      {"the status message", [] { DEBUG((DEBUG_ERROR, "\nASSERT_EFI_ERROR (Status = %r)\n", EFI_DEVICE_ERROR)); }, 133},
      {"a format of 103 characters", [&] { DEBUG((DEBUG_ERROR, longest.c_str())); }, 204},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiagnosticLogReset();
    CaptureFrames();
    c.report();

    ExpectOneFramedRecord({3u, 0x03050000u, gEfiStatusCodeDataTypeDebugGuid, DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE},
                          c.size);
  }
}

TEST_F(DebugMessageRecordTest, AnErrorStatusAssertionSendsItsStatusMessageThenTheAssertion) {
  // The macro must stay on the line right after this one, because the expected text carries its
  // line number.
  const int line = __LINE__ + 1;
  ASSERT_EFI_ERROR(EFI_DEVICE_ERROR);

  const auto records = LoggedRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].bytes.size(), 133u);
  // The status travels as a 4-byte number for %r; its name appears only once the record is turned
  // into text.
  EXPECT_EQ(records[0].bytes, DebugMessageRecordBytes(DEBUG_ERROR, PackedArguments({{EFI_DEVICE_ERROR, 4}}), "\nASSERT_EFI_ERROR (Status = %r)\n"));
  EXPECT_EQ(LoggedTexts(),
            (std::vector<std::string>{"\nASSERT_EFI_ERROR (Status = EFI_DEVICE_ERROR)\n",
                                      "ASSERT Tests/Integration/DebugMessageRecordTest.cpp(" + std::to_string(line) +
                                          "): !EFI_ERROR (Status)\n"}));
}

TEST_F(DebugMessageRecordTest, ANullFormatAssertsAndSendsNoMessage) {
  // The error level passes the print level here, so the null check is reached, unlike in the
  // filtered case above.
  ReportDebugMessage(DEBUG_ERROR, nullptr);

  const auto records = LoggedRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, DIAGNOSTIC_LOG_KIND_ASSERTION);
  EXPECT_EQ(rendering::DecodeAssertion(records[0].bytes).expression, "Format != ((void *) 0)");
}

TEST_F(DebugMessageRecordTest, TheModulesOwnMessagesReadAsText) {
  const Bytes tooMuch(493, 0x5A);
  // The first expected text comes from this call: 493 bytes of data are refused, and the refusal
  // itself reports a message.
  EXPECT_EQ(ReportStatusCodeWithData(EFI_ERROR_CODE, 0x01020304, 0, nullptr, nullptr, tooMuch.data(), 493),
            EFI_OUT_OF_RESOURCES);
  DEBUG((DEBUG_ERROR, "Could not log Pei Event to VOREL! %r\n", EFI_OUT_OF_RESOURCES));
  DEBUG((DEBUG_ERROR, "VorelStatusCodeWorkerConsumer: Data size > %d \n", 228));

  EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"Status code extended data is too large to be reported!\n",
                                                     "Could not log Pei Event to VOREL! EFI_OUT_OF_RESOURCES\n",
                                                     "VorelStatusCodeWorkerConsumer: Data size > 228 \n"}));
}

TEST_F(DebugMessageRecordTest, EveryMessageReadsTheSettingEvenWhenItIsFilteredOut) {
  machine.board.managementController.SetSetting(0x275, 0);
  // Cleared after the setting is written, so the operations counted below belong to the message
  // alone.
  machine.bus.ClearAccesses();
  DEBUG((DEBUG_ERROR, "dropped\n"));

  EXPECT_TRUE(LoggedRecords().empty());
  // The probe's configuration read and the window read.
  EXPECT_EQ(machine.bus.Operations().size(), 8u);
  EXPECT_EQ(machine.board.managementController.Setting32(0x2D), 0xDEADBEEFu);
}

}  // namespace
}  // namespace vorel::test
