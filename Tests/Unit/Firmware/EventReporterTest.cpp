// The reporter as the platform's listener sees its reports: the data block it
// builds, where the payload lies, and what it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Guid/ModuleGuids.h"
#include "Platform/Firmware/EventReporter.h"
#include "Platform/Firmware/StatusCodeRelay.h"
#include "Tests/Support/FirmwareFixture.h"
#include "Tests/Support/ByteStrings.h"

namespace vorel::test {
namespace {

// What the listener received with the last report.
struct Received {
  int reports = 0;
  EFI_STATUS_CODE_TYPE type = 0;
  EFI_STATUS_CODE_VALUE value = 0;
  std::uint32_t instance = 0;
  bool hadBlock = false;
  // A copy of the block, so that it can still be compared after the report has returned.
  Bytes block;
};
// The listener is a plain function without a context argument, so what it receives has to go into
// a variable at namespace scope. The fixture clears it before each test.
Received received;

EFI_STATUS EFIAPI Receive(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, const void* data,
                          std::uint32_t instance, const EFI_GUID*) {
  received.reports++;
  received.type = type;
  received.value = value;
  received.instance = instance;
  received.hadBlock = data != nullptr;
  // Clearing first keeps the bytes of an earlier report from passing for those of a report that
  // came without a block.
  received.block.clear();
  if (data != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The length comes from the block's type, not from the size field inside it. The tests put 999
    // in that field, far more than the block really occupies.
    received.block.assign(bytes, bytes + sizeof(VOREL_EVENT_CODE_DATA));
  }
  return EFI_SUCCESS;
}

// The 32 bytes of a block, written out from its layout.
Bytes Block(std::uint16_t size, std::uint8_t dataType, std::uint64_t dataAddress) {
  Bytes bytes;
  AppendLittleEndian(bytes, sizeof(EFI_STATUS_CODE_DATA), 2);
  AppendLittleEndian(bytes, size, 2);
  const auto* guid = reinterpret_cast<const std::uint8_t*>(&gEfiStatusCodeSpecificDataGuid);
  bytes.insert(bytes.end(), guid, guid + sizeof(EFI_GUID));
  // The data type and three zero bytes fill offsets 20 to 23, so the 8-byte address starts at
  // offset 24: 2 + 2 + 16 + 4 + 8 = 32.
  bytes.insert(bytes.end(), {dataType, 0, 0, 0});
  AppendLittleEndian(bytes, dataAddress, 8);
  return bytes;
}

// Builds a request in which the tests vary just the placement and the address; the other fields
// have fixed values that the listener's copy is compared with.
EVENT_REPORT Request(std::uint8_t placement, std::uint64_t dataAddress = 0) {
  EVENT_REPORT request;
  std::memset(&request, 0, sizeof(request));
  request.Type = EFI_ERROR_CODE | EFI_ERROR_UNRECOVERED;
  request.Value = 0x801000B1;
  request.Instance = 3;
  // No payload here is 999 bytes long, so finding 999 in the block proves that the size is taken
  // from the request and not from the stored payload.
  request.Size = 999;
  request.DataType = VOREL_DATA_TYPE_TEXT;
  request.Placement = placement;
  request.DataAddress = dataAddress;
  return request;
}

class EventReporterTest : public FirmwareTest {
 protected:
  EventReporterTest() {
    received = {};
    // The base fixture has already started the firmware when this body runs, so the listener is in
    // place before the first report.
    StatusCodeRelaySetListener(Receive);
  }
};

TEST_F(EventReporterTest, ReportsTheBlockWithThePayloadInItsBuffer) {
  const Bytes payload = {'a', 'b', 'c'};
  // Placing and reporting are separate steps: the payload has to be in the reporter's buffer
  // before the report that points at it.
  ASSERT_EQ(EventReporterPlacePayload(payload.data(), payload.size()), EFI_SUCCESS);
  const EVENT_REPORT request = Request(EVENT_REPORTER_PAYLOAD_IN_BUFFER);
  EXPECT_EQ(EventReporterReport(firmware.ServicesPointer(), &request), EFI_SUCCESS);

  ASSERT_EQ(received.reports, 1);
  EXPECT_EQ(received.type, EFI_ERROR_CODE | EFI_ERROR_UNRECOVERED);
  EXPECT_EQ(received.value, 0x801000B1u);
  EXPECT_EQ(received.instance, 3u);
  // The block carries the address of the reporter's own buffer. The request's DataAddress is 0
  // here and must not appear in its place.
  const auto buffer = reinterpret_cast<std::uintptr_t>(gEventReporter.Payload);
  EXPECT_EQ(received.block, Block(999, VOREL_DATA_TYPE_TEXT, buffer));
  // The fourth byte checks that the buffer is zero right behind the three payload bytes.
  EXPECT_EQ(Bytes(gEventReporter.Payload, gEventReporter.Payload + 4), (Bytes{'a', 'b', 'c', 0}));
}

TEST_F(EventReporterTest, PlacesTheAddressOrNoBlockAsAsked) {
  struct Case {
    const char* name;
    EVENT_REPORT request;
    bool hadBlock;
    std::uint64_t dataAddress;
  };
  // Address 0 is passed on like any other value, 0x100000004 would arrive as 4 if it were cut to
  // 32 bits, and 0x1234 is ignored because no block is asked for.
  const Case cases[] = {
      {"address 0", Request(EVENT_REPORTER_ADDRESS_AS_GIVEN, 0), true, 0},
      {"an address with high bits", Request(EVENT_REPORTER_ADDRESS_AS_GIVEN, 0x100000004ULL), true, 0x100000004ULL},
      {"no data block", Request(EVENT_REPORTER_NO_DATA_BLOCK, 0x1234), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty record, so a count of 1 means that this very case was
    // reported.
    received = {};
    EXPECT_EQ(EventReporterReport(firmware.ServicesPointer(), &c.request), EFI_SUCCESS);
    ASSERT_EQ(received.reports, 1);
    EXPECT_EQ(received.hadBlock, c.hadBlock);
    if (c.hadBlock) {
      EXPECT_EQ(received.block, Block(999, VOREL_DATA_TYPE_TEXT, c.dataAddress));
    }
  }
}

TEST_F(EventReporterTest, PlacingAPayloadClearsWhatTheLastOneLeft) {
  // Ten bytes of 0xEE followed by three bytes leave seven that would still read 0xEE if placing
  // merely overwrote the front of the buffer.
  const Bytes longer(10, 0xEE);
  const Bytes shorter = {1, 2, 3};
  ASSERT_EQ(EventReporterPlacePayload(longer.data(), longer.size()), EFI_SUCCESS);
  ASSERT_EQ(EventReporterPlacePayload(shorter.data(), shorter.size()), EFI_SUCCESS);
  EXPECT_EQ(gEventReporter.PayloadLength, 3u);
  EXPECT_EQ(Bytes(gEventReporter.Payload, gEventReporter.Payload + 10), (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(EventReporterTest, RefusesWhatItCannotPlaceOrReport) {
  // A valid payload goes in first, so that the refused calls have something they could damage:
  // both bytes and PayloadLength must survive them.
  const Bytes kept = {7, 7};
  ASSERT_EQ(EventReporterPlacePayload(kept.data(), kept.size()), EFI_SUCCESS);
  const Bytes tooLong(EVENT_REPORTER_PAYLOAD_CAPACITY + 1, 0x55);
  EXPECT_EQ(EventReporterPlacePayload(tooLong.data(), tooLong.size()), EFI_INVALID_PARAMETER);
  EXPECT_EQ(EventReporterPlacePayload(nullptr, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bytes(gEventReporter.Payload, gEventReporter.Payload + 3), (Bytes{7, 7, 0}));
  EXPECT_EQ(gEventReporter.PayloadLength, 2u);

  // This placement is one above EVENT_REPORTER_NO_DATA_BLOCK. It is refused before anything is
  // sent, so the listener counts no report.
  const EVENT_REPORT unknown = Request(EVENT_REPORTER_NO_DATA_BLOCK + 1);
  EXPECT_EQ(EventReporterReport(firmware.ServicesPointer(), &unknown), EFI_INVALID_PARAMETER);
  EXPECT_EQ(received.reports, 0);
}

TEST_F(EventReporterTest, ReturnsWhatTheServiceAnswers) {
  // With the service absent the reporter hands its status back unchanged and also keeps it in
  // LastStatus, while the listener is not reached.
  firmware.Configuration().StatusCodeServiceAbsent = 1;
  const EVENT_REPORT request = Request(EVENT_REPORTER_PAYLOAD_IN_BUFFER);
  EXPECT_EQ(EventReporterReport(firmware.ServicesPointer(), &request), EFI_NOT_AVAILABLE_YET);
  EXPECT_EQ(gEventReporter.LastStatus, EFI_NOT_AVAILABLE_YET);
  EXPECT_EQ(received.reports, 0);
}

}  // namespace
}  // namespace vorel::test
