// The module's diagnostics as the platform receives them: the Foundation booted
// on the full native board, the status-code listener hooked into its relay, and
// the listener's log read back as records and as text.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Guid/ModuleGuids.h"
#include "Platform/Firmware/StatusCodeListener.h"
#include "Platform/Firmware/StatusCodeRelay.h"
#include "Platform/Rendering/DiagnosticText.h"
#include "Platform/Rendering/FirmwareLogs.h"
#include "Tests/Support/ByteStrings.h"
#include "Tests/Support/FirmwareFixture.h"
#include "Tests/Support/NativeBoard.h"

namespace vorel::test {

using rendering::LoggedRecord;

// Addresses in a record are this process's own.
inline rendering::MemoryReader ProcessMemory() {
  return [](std::uint32_t address, std::uint8_t* bytes, std::size_t size) {
    std::memcpy(bytes, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), size);
    return true;
  };
}

// How many of the log's records the test has read. A record it never read fails
// the test when the log is reset or the test ends (UnreadRecordsCheck.cpp).
std::uint32_t& DiagnosticRecordsRead();

// The log's records, every one of them taken in as read.
inline std::vector<LoggedRecord> LoggedRecords() {
  DiagnosticRecordsRead() = gDiagnosticLog.Count;
  return rendering::ReadDiagnosticLog(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&gDiagnosticLog)),
                                      ProcessMemory());
}

inline std::string TextOf(const LoggedRecord& record) {
  return record.kind == DIAGNOSTIC_LOG_KIND_ASSERTION ? rendering::RenderAssertion(record.bytes)
                                                      : rendering::RenderDebugMessage(record.bytes, ProcessMemory());
}

// Each record as text, messages and assertions alike, in arrival order.
inline std::vector<std::string> LoggedTexts() {
  std::vector<std::string> texts;
  for (const LoggedRecord& record : LoggedRecords()) {
    texts.push_back(TextOf(record));
  }
  return texts;
}

using GuidBytes = std::array<std::uint8_t, sizeof(EFI_GUID)>;

inline GuidBytes BytesOf(const EFI_GUID& guid) {
  GuidBytes bytes;
  std::memcpy(bytes.data(), &guid, bytes.size());
  return bytes;
}

// What a report carried around its record: the relay's arguments and the envelope's header.
struct ReportFrame {
  std::uint32_t type = 0;
  std::uint32_t value = 0;
  std::uint32_t instance = 0;
  GuidBytes callerId{};
  std::uint16_t headerSize = 0;
  std::uint16_t size = 0;
  GuidBytes dataType{};
};

inline std::vector<ReportFrame>& CapturedFrames() {
  static std::vector<ReportFrame> frames;
  return frames;
}

// A listener that notes each report's frame, then hands it to the platform's listener.
inline EFI_STATUS EFIAPI FrameCapturingListener(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value,
                                                const void* data, std::uint32_t instance, const EFI_GUID* callerId) {
  ReportFrame frame;
  frame.type = type;
  frame.value = value;
  frame.instance = instance;
  if (callerId != nullptr) {
    frame.callerId = BytesOf(*callerId);
  }
  if (data != nullptr) {
    const auto* envelope = static_cast<const EFI_STATUS_CODE_DATA*>(data);
    frame.headerSize = envelope->HeaderSize;
    frame.size = envelope->Size;
    frame.dataType = BytesOf(envelope->Type);
  }
  CapturedFrames().push_back(frame);
  return StatusCodeListenerReceive(type, value, data, instance, callerId);
}

// Hooks FrameCapturingListener in place of the plain listener, with nothing captured yet.
inline void CaptureFrames() {
  CapturedFrames().clear();
  StatusCodeRelaySetListener(FrameCapturingListener);
}

// How the module frames a kind of diagnostic: the report's type and value, the
// envelope's data type, and the kind the listener logs its record as.
struct DiagnosticFrame {
  std::uint32_t type;
  std::uint32_t value;
  const EFI_GUID& dataType;
  std::uint32_t kind;
};

// One report captured, framed as `expected` around a record of `size` bytes,
// and the listener behind the capture logged that record, whole and alone.
inline void ExpectOneFramedRecord(const DiagnosticFrame& expected, std::uint16_t size) {
  ASSERT_EQ(CapturedFrames().size(), 1u);
  const ReportFrame& frame = CapturedFrames()[0];
  EXPECT_EQ(frame.type, expected.type);
  EXPECT_EQ(frame.value, expected.value);
  EXPECT_EQ(frame.instance, 0u);
  EXPECT_EQ(frame.callerId, BytesOf(gVorelEventWorkerPeiModuleGuid));
  EXPECT_EQ(frame.headerSize, 20u);
  EXPECT_EQ(frame.size, size);
  EXPECT_EQ(frame.dataType, BytesOf(expected.dataType));
  const auto records = LoggedRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, expected.kind);
  EXPECT_EQ(records[0].bytes.size(), size);
}

// Leaves a recognisable pattern in the stack below the caller, where the next
// call's frames will lie, so that bytes a record leaves unwritten would show.
__attribute__((noinline)) inline void PaintStack() {
  volatile std::uint8_t area[8192];
  for (auto& byte : area) {
    byte = 0xCC;
  }
}

// Settings byte 0x275 selects the print level; 10 lets every module message through.
class ListenerTest : public BoardTest {
 protected:
  ListenerTest() {
    machine.board.managementController.SetSetting(0x275, 10);
    StatusCodeRelaySetListener(StatusCodeListenerReceive);
    DiagnosticLogReset();
  }

  NativeFirmware firmware;
};

}  // namespace vorel::test
