/*
 * Runs the module's entry point at two print-level settings and checks what the listener logged.
 * The fixture has already booted the Foundation and stored a level of its own, so each test stores
 * its level before calling the entry.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "Tests/Integration/ListenerFixture.h"
#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"

namespace vorel::test {
namespace {

using Window = machine::ManagementControllerConfiguration::Window;

using ModuleBootMessagesTest = ListenerTest;

TEST_F(ModuleBootMessagesTest, ABootWithPrintLevelSelectionTwoShowsTheEntryMessage) {
  for (const Window window : {Window::kUsable, Window::kNotAnswering}) {
    SCOPED_TRACE(window == Window::kUsable ? "settings through the window" : "settings through the ports");
    // The reboot drops the listener the fixture hooked, so each pass hooks it again before the
    // entry runs.
    ASSERT_EQ(firmware.Reboot(), EFI_SUCCESS);
    StatusCodeRelaySetListener(StatusCodeListenerReceive);
    DiagnosticLogReset();
    machine.board.managementController.SetWindowMode(window);
    machine.board.managementController.SetSetting(0x275, 2);

    EXPECT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), EFI_SUCCESS);

    // This also marks the records as read, so the reset in the second pass does not fail the test.
    const auto texts = LoggedTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "VorelEventWorkerPeiDriverEntryPoint\n");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "VorelEventWorkerPeiDriverEntryPoint\n"), 1);
    for (const LoggedRecord& record : LoggedRecords()) {
      EXPECT_EQ(record.kind, DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE) << "a boot on a working platform asserts nothing";
    }
  }
}

TEST_F(ModuleBootMessagesTest, ABootWithPrintLevelSelectionZeroIsSilent) {
  // Replaces the 10 that the fixture's constructor stored.
  machine.board.managementController.SetSetting(0x275, 0);

  EXPECT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), EFI_SUCCESS);

  EXPECT_TRUE(LoggedRecords().empty());
}

}  // namespace
}  // namespace vorel::test
