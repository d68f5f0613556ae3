// Event records with the module's real diagnostics: every message and assertion
// the worker raises is itself a status code that the relay hands to the listener
// and back to the worker, while the outer report's record is being built.
#include <string>
#include <vector>

#include "Platform/Firmware/EventLogPpi.h"
#include "Platform/Firmware/EventReporter.h"
#include "Tests/Integration/ListenerFixture.h"
#include "Tests/Support/WorkerResults.h"
#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"
#include "Tests/Support/ByteStrings.h"

namespace vorel::test {
namespace {

constexpr std::size_t kRow6Slot = 6;

// A record of row 6 (0x801000B1: class 8, code 1, severity 0x0F, tag 0x01BF).
Bytes Row6Record(const Bytes& firstTime, const Bytes& lastTime, const Bytes& payload) {
  Bytes bytes = {0xBF, 0x01};
  AppendLittleEndian(bytes, 28 + payload.size(), 2);
  bytes.insert(bytes.end(), {0xB1, 0x00, 0x10, 0x80, 0x01, 0x0F, 0x08, 0x00, 0x01, 0x00});
  bytes.insert(bytes.end(), firstTime.begin(), firstTime.end());
  bytes.insert(bytes.end(), lastTime.begin(), lastTime.end());
  bytes.insert(bytes.end(), {0x01, 0x00, 0x00, 0x00});
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// The board's clock holds 2024-06-15 12:00 at power-on.
const Bytes kBoardStamp = {20, 24, 6, 15, 12, 0};
const Bytes kNoStamp(6, 0);

Bytes Pattern(std::size_t length) {
  Bytes bytes(length);
  for (std::size_t index = 0; index < length; index++) {
    bytes[index] = static_cast<std::uint8_t>(index + 1);
  }
  return bytes;
}

class EventRecordHandOffTest : public ListenerTest {
 protected:
  EventRecordHandOffTest() {
    EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES);
    EXPECT_EQ(EventLogInstall(firmware.ServicesPointer()), EFI_SUCCESS);
    EXPECT_EQ(PeimEntryPoint(nullptr, firmware.ServicesPointer()), EFI_SUCCESS);
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"VorelEventWorkerPeiDriverEntryPoint\n"});
    KeepWorkerResults();
    DiagnosticLogReset();
  }

  // Reports value 0x801000B1 through the services table; the outermost worker result.
  EFI_STATUS Report(std::uint8_t dataType, std::uint16_t size, const Bytes& payload, std::uint8_t placement) {
    EXPECT_EQ(EventReporterPlacePayload(payload.data(), payload.size()), EFI_SUCCESS);
    EVENT_REPORT request;
    std::memset(&request, 0, sizeof(request));
    request.Type = EFI_PROGRESS_CODE;
    request.Value = 0x801000B1;
    request.Size = size;
    request.DataType = dataType;
    request.Placement = placement;
    ClearWorkerResults();
    EXPECT_EQ(EventReporterReport(firmware.ServicesPointer(), &request), EFI_SUCCESS);
    return WorkerResults().empty() ? EFI_SUCCESS : WorkerResults().back();
  }

  static std::vector<Bytes> EventRecords() {
    std::vector<Bytes> records;
    for (std::uint32_t index = 0; index < gEventLog.Count; index++) {
      records.emplace_back(gEventLog.Entries[index].Record, gEventLog.Entries[index].Record + gEventLog.Entries[index].Size);
    }
    return records;
  }
};

TEST_F(EventRecordHandOffTest, TheTypicalReportIsLoggedWithoutADiagnostic) {
  EXPECT_EQ(Report(VOREL_DATA_TYPE_SIZED, 10, Pattern(10), EVENT_REPORTER_PAYLOAD_IN_BUFFER), EFI_SUCCESS);
  EXPECT_EQ(EventRecords(), std::vector<Bytes>{Row6Record(kBoardStamp, kBoardStamp, Pattern(10))});
  EXPECT_TRUE(LoggedTexts().empty());
}

TEST_F(EventRecordHandOffTest, MessagesRaisedWhileBuildingReachTheListenerAndLeaveTheRecordWhole) {
  machine.board.realTimeClock.SetTimeValid(false);
  EXPECT_EQ(Report(VOREL_DATA_TYPE_SIZED, 300, Pattern(300), EVENT_REPORTER_PAYLOAD_IN_BUFFER), EFI_INVALID_PARAMETER);

  EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{"Could not get system time for VOREL message!\n",
                                                     "VorelStatusCodeWorkerConsumer: Data size > 228 \n"}));
  // Each message came back to the worker as a report of its own, which no row lists.
  EXPECT_EQ(WorkerResults(), (std::vector<EFI_STATUS>{EFI_SUCCESS, EFI_SUCCESS, EFI_INVALID_PARAMETER}));
  EXPECT_EQ(EventRecords(), std::vector<Bytes>{Row6Record(kNoStamp, kNoStamp, Pattern(228))});
  EXPECT_EQ(EventDefinitionTable[kRow6Slot].OccurrenceCount, 1u);
}

TEST_F(EventRecordHandOffTest, ARefusedReportSendsItsAssertionAndNoRecord) {
  EXPECT_EQ(Report(VOREL_DATA_TYPE_TEXT, 10, {}, EVENT_REPORTER_ADDRESS_AS_GIVEN), EFI_INVALID_PARAMETER);

  const auto texts = LoggedTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("VorelEventCodeData.DataHeader.Size == 0"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("Universal/VorelEventWorker/Pei/VorelEventRecord.cpp"), std::string::npos) << texts[0];
  EXPECT_EQ(gEventLog.Calls, 0u);
}

}  // namespace
}  // namespace vorel::test
