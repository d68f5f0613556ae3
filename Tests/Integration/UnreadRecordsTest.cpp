// The check every integration test runs under: a diagnostic record the listener
// logged and the test never read fails it when the log is reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Library/DiagnosticRecordsLib.h"
#include "Tests/Integration/ListenerFixture.h"
#include "Tests/Support/ReportedFailures.h"

namespace vorel::test {
namespace {

using UnreadRecordsTest = ListenerTest;

const std::string kUnread =
    "a diagnostic record the test did not expect (reset unread): ASSERT Library/Some.cpp(12): Value != 0\n";

TEST_F(UnreadRecordsTest, AResetFailsOnEveryRecordNoReadTookIn) {
  const struct {
    const char* name;
    bool read;
    std::vector<std::string> failures;
  } cases[] = {
      {"nothing read", false, {kUnread, kUnread}},
      {"the records read", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReportAssertion("Library/Some.cpp", 12, "Value != 0");
    ReportAssertion("Library/Some.cpp", 12, "Value != 0");
    if (c.read) {
      EXPECT_EQ(LoggedRecords().size(), 2u);
    }
    EXPECT_EQ(FailuresOf([] { DiagnosticLogReset(); }), c.failures);
    EXPECT_EQ(gDiagnosticLog.Count, 0u);
  }
}

TEST_F(UnreadRecordsTest, ARecordLoggedAfterTheReadIsUnreadAgain) {
  ReportAssertion("Library/Some.cpp", 12, "Value != 0");
  EXPECT_EQ(LoggedRecords().size(), 1u);
  ReportAssertion("Library/Some.cpp", 12, "Value != 0");

  EXPECT_EQ(FailuresOf([] { DiagnosticLogReset(); }), std::vector<std::string>{kUnread});
}

}  // namespace
}  // namespace vorel::test
