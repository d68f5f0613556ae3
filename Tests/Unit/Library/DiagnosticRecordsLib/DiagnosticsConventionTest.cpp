/*
 * Checks what the DEBUG, ASSERT and ASSERT_EFI_ERROR macros hand to the recorder: which events, in
 * what order, and with which texts and argument words. Recorded assertions return, so a failing
 * macro can be run in the middle of a test.
 */
#include "Library/DiagnosticRecordsLib.h"
#include "Tests/Support/NativeMachine.h"

namespace vorel::test {
namespace {

using DiagnosticsConventionTest = MachineTest;

TEST_F(DiagnosticsConventionTest, TheBuiltPropertyMaskEnablesMessagesAndAssertions) {
  EXPECT_TRUE(DebugMessagesEnabled());
  EXPECT_TRUE(AssertionsEnabled());
}

TEST_F(DiagnosticsConventionTest, AssertEfiErrorOnAnErrorSendsTheStatusMessageThenTheAssertion) {
  // The macro has to stay on the very next line, because the recorded line number is compared with
  // this one.
  const int line = __LINE__ + 1;
  ASSERT_EFI_ERROR(EFI_NOT_AVAILABLE_YET);

  const auto& events = RecordedDiagnostics::Events();
  ASSERT_EQ(events.size(), 2u);
  ASSERT_EQ(events[0].kind, DiagnosticEvent::Kind::kMessage);
  EXPECT_EQ(events[0].message.level, DEBUG_ERROR);
  EXPECT_EQ(events[0].message.format, "\nASSERT_EFI_ERROR (Status = %r)\n");
  EXPECT_EQ(events[0].message.words, std::vector<std::uint32_t>{EFI_NOT_AVAILABLE_YET});
  ASSERT_EQ(events[1].kind, DiagnosticEvent::Kind::kAssertion);
  EXPECT_EQ(events[1].assertion.expression, "!EFI_ERROR (Status)");
  EXPECT_EQ(events[1].assertion.file, "Tests/Unit/Library/DiagnosticRecordsLib/DiagnosticsConventionTest.cpp");
  EXPECT_EQ(events[1].assertion.line, static_cast<std::uint32_t>(line));
}

TEST_F(DiagnosticsConventionTest, AssertEfiErrorOnSuccessOrAWarningIsSilent) {
  ASSERT_EFI_ERROR(EFI_SUCCESS);
  // The high bit marks an error; a warning such as 4 lacks it and passes.
  ASSERT_EFI_ERROR(static_cast<EFI_STATUS>(0x00000004));
  EXPECT_TRUE(RecordedDiagnostics::Events().empty());
}

TEST_F(DiagnosticsConventionTest, AssertEvaluatesItsConditionAndReportsItsOwnText) {
  int evaluations = 0;
  // The comma expression counts evaluations, so a macro that evaluated its condition twice would
  // be found out.
  ASSERT((++evaluations, true), "never reported");
  ASSERT((++evaluations, false), "Value < 100");
  EXPECT_EQ(evaluations, 2);
  EXPECT_EQ(RecordedDiagnostics::AssertionTexts(), std::vector<std::string>{"Value < 100"});
}

TEST_F(DiagnosticsConventionTest, RecordedArgumentsFollowTheRecordsSizeRules) {
  // The 4 belongs to the '*' of the last directive, since %#x takes no argument.
  DEBUG((DEBUG_INFO, "%a %d%lx %*d %%d %#x %l*x\n", "name", 7, 0x1122334455667788ULL, 3, 9, 4, 0xAABBCCDD00000001ULL));
  const auto messages = RecordedDiagnostics::Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, DEBUG_INFO);
  // Word 0 belongs to the string, which is compared by its content.
  EXPECT_EQ(messages[0].StringArgument(0), "name");
  // %a, %d, %lx (two words), %*d (two), %%d none, %#x none, %l*x (one for '*', two for x)
  EXPECT_EQ(messages[0].words.size(), 9u);
  EXPECT_EQ(messages[0].words[1], 7u);
  // A 64-bit argument takes two words, the low half first.
  EXPECT_EQ(messages[0].words[2], 0x55667788u);
  EXPECT_EQ(messages[0].words[3], 0x11223344u);
  EXPECT_EQ(messages[0].words[4], 3u);
  EXPECT_EQ(messages[0].words[5], 9u);
  EXPECT_EQ(messages[0].words[6], 4u);
  EXPECT_EQ(messages[0].words[7], 0x00000001u);
  EXPECT_EQ(messages[0].words[8], 0xAABBCCDDu);
}

}  // namespace
}  // namespace vorel::test
