// Every diagnostic record the listener logged must be read by the test that raised
// it: resetting the log (linked through --wrap=DiagnosticLogReset) or ending the
// test with records nobody read fails that test.
#include <gtest/gtest.h>

#include "Tests/Integration/ListenerFixture.h"

extern "C" VOID EFIAPI __real_DiagnosticLogReset(VOID);

namespace vorel::test {

std::uint32_t& DiagnosticRecordsRead() {
  static std::uint32_t read = 0;
  return read;
}

namespace {

void FailOnUnread(const char* when) {
  for (std::uint32_t index = DiagnosticRecordsRead(); index < gDiagnosticLog.Count; index++) {
    const DIAGNOSTIC_LOG_ENTRY& entry = gDiagnosticLog.Entries[index];
    ADD_FAILURE() << "a diagnostic record the test did not expect (" << when
                  << "): " << TextOf({entry.Kind, Bytes(entry.Record, entry.Record + entry.Size)});
  }
}

void EmptyLog() {
  __real_DiagnosticLogReset();
  DiagnosticRecordsRead() = 0;
}

// Starts every test with an empty log and fails it at its end on records left unread.
class UnreadRecordsCheck : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { EmptyLog(); }
  void OnTestEnd(const ::testing::TestInfo&) override { FailOnUnread("left unread at the end of the test"); }
};

[[maybe_unused]] const bool kCheckInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new UnreadRecordsCheck);
  return true;
}();

}  // namespace
}  // namespace vorel::test

extern "C" VOID EFIAPI __wrap_DiagnosticLogReset(VOID) {
  vorel::test::FailOnUnread("reset unread");
  vorel::test::EmptyLog();
}
