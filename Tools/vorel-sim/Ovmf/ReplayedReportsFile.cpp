/*
 * Flattens report requests, in the order given, into one byte sequence: a header with signature
 * and count, then per request a fixed-size REPLAYED_REPORT, its payload and zero padding.
 */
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

std::vector<std::uint8_t> ReplayedReportsFile(const std::vector<rendering::ReportRequest>& requests) {
  std::vector<std::uint8_t> bytes;
  REPLAYED_REPORTS_HEADER header{};
  header.Signature = REPLAYED_REPORTS_SIGNATURE;
  header.Count = static_cast<std::uint32_t>(requests.size());
  Append(bytes, header);
  for (const rendering::ReportRequest& request : requests) {
    REPLAYED_REPORT report{};
    report.Request = request;
    report.PayloadLength = static_cast<std::uint32_t>(request.payload.size());
    Append(bytes, report);
    bytes.insert(bytes.end(), request.payload.begin(), request.payload.end());
    // Pads the whole sequence, not the payload alone, to a multiple of 4: 45 bytes become (45 + 3)
    // / 4 * 4 = 48, and 48 stay 48. PayloadLength keeps the unpadded size.
    bytes.resize((bytes.size() + kPayloadAlignment - 1) / kPayloadAlignment * kPayloadAlignment, 0);
  }
  return bytes;
}

}  // namespace vorel::sim
