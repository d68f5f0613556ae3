// The recording every unit test runs under: a message or an assertion the test
// never read fails it, and reading one kind takes in that kind alone.
#include "Tests/Support/RecordedDiagnostics.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Library/DiagnosticRecordsLib.h"

namespace vorel::test {
namespace {

// The failures a step reports (without the heading and the trace lines gtest adds),
// kept from the running test.
std::vector<std::string> FailuresOf(const std::function<void()>& step) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // The reporter catches failures only while it is in scope, so the step runs inside the inner
    // block; results is declared outside because it is read after the reporter is gone.
    step();
  }
  std::vector<std::string> failures;
  for (int index = 0; index < results.size(); index++) {
    std::string message = results.GetTestPartResult(index).message();
    // When there is no trace, find returns npos and substr keeps the whole message.
    message = message.substr(0, message.find("\nGoogle Test trace:"));
    const std::string heading = "Failed\n";
    failures.push_back(message.rfind(heading, 0) == 0 ? message.substr(heading.size()) : message);
  }
  return failures;
}

// The line feed is a real one: the recorder quotes the format without escaping it.
const std::string kUnreadMessage =
    "a diagnostic the test did not expect (cleared unread): message, level 0x80000000: \"lost\n\"";
const std::string kUnreadAssertion =
    "a diagnostic the test did not expect (cleared unread): assertion Some/File.cpp:12: Value < 100";

// The message comes before the assertion, and the expected failures below list them in that order.
void RaiseBoth() {
  ReportDebugMessage(DEBUG_ERROR, "lost\n");
  ReportAssertion("Some/File.cpp", 12, "Value < 100");
}

TEST(RecordedDiagnosticsTest, ClearingFailsOnEveryEventNoReadTookIn) {
  // The read functions are called for their side effect of marking events as read; what they
  // return is dropped.
  const struct {
    const char* name;
    std::function<void()> read;
    std::vector<std::string> failures;
  } cases[] = {
      {"nothing read", [] {}, {kUnreadMessage, kUnreadAssertion}},
      {"the messages read", [] { RecordedDiagnostics::MessageFormats(); }, {kUnreadAssertion}},
      {"the messages read whole", [] { RecordedDiagnostics::Messages(); }, {kUnreadAssertion}},
      {"the assertions read", [] { RecordedDiagnostics::AssertionTexts(); }, {kUnreadMessage}},
      {"the assertions read whole", [] { RecordedDiagnostics::Assertions(); }, {kUnreadMessage}},
      {"both kinds read", [] { RecordedDiagnostics::Events(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RaiseBoth();
    c.read();
    // Clear reports its failures through gtest, so they are captured here; otherwise the expected
    // ones would fail this very test.
    EXPECT_EQ(FailuresOf([] { RecordedDiagnostics::Clear(); }), c.failures);
    // The events are gone even when clearing them reported failures.
    EXPECT_TRUE(RecordedDiagnostics::Events().empty());
  }
}

TEST(RecordedDiagnosticsTest, AnEventRaisedAfterTheReadIsUnreadAgain) {
  ReportDebugMessage(DEBUG_ERROR, "seen\n");
  EXPECT_EQ(RecordedDiagnostics::MessageFormats(), std::vector<std::string>{"seen\n"});
  ReportDebugMessage(DEBUG_ERROR, "lost\n");

  EXPECT_EQ(RecordedDiagnostics::Unread(), std::vector<std::string>{"message, level 0x80000000: \"lost\n\""});
  // A read returns the full history, including the message already read before, and takes in the
  // new one on the way.
  EXPECT_EQ(RecordedDiagnostics::MessageFormats(), (std::vector<std::string>{"seen\n", "lost\n"}));
  EXPECT_TRUE(RecordedDiagnostics::Unread().empty());
}

}  // namespace
}  // namespace vorel::test
