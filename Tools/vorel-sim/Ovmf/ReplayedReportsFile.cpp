#include "Tools/vorel-sim/Ovmf/ReplayedReportsFile.h"

#include <cstring>

#include "Platform/QemuBoardPeim/ReplayedReports.h"

namespace vorel::sim {

namespace {

constexpr std::size_t kPayloadAlignment = 4;

template <typename T>
void Append(std::vector<std::uint8_t>& bytes, const T& value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + sizeof value);
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

}  // namespace

std::vector<std::uint8_t> ReplayedReportsFile(const std::vector<PlannedReport>& plan) {
  std::vector<std::uint8_t> bytes;
  REPLAYED_REPORTS_HEADER header{};
  header.Signature = REPLAYED_REPORTS_SIGNATURE;
  header.Count = static_cast<std::uint32_t>(plan.size());
  Append(bytes, header);
  for (const PlannedReport& planned : plan) {
    REPLAYED_REPORT report{};
    report.Type = planned.report->type;
    report.Value = planned.report->value;
    report.Size = planned.report->EffectiveSize();
    report.DataType = planned.report->dataType;
    report.Placement =
        planned.payloadInReporterBuffer ? REPLAYED_REPORT_PAYLOAD_IN_BUFFER : REPLAYED_REPORT_ADDRESS_AS_GIVEN;
    report.DataAddress = planned.dataAddress;
    report.PayloadLength = static_cast<std::uint32_t>(planned.report->payload.size());
    Append(bytes, report);
    bytes.insert(bytes.end(), planned.report->payload.begin(), planned.report->payload.end());
    bytes.resize((bytes.size() + kPayloadAlignment - 1) / kPayloadAlignment * kPayloadAlignment, 0);
  }
  return bytes;
}

}  // namespace vorel::sim
