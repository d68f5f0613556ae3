// One status-code report to make, as both runners make it and as the emulator
// hands it to the firmware image: the reporter's request, and the payload placed
// in the reporter's buffer before the call (its DataAddress points there with
// EVENT_REPORTER_PAYLOAD_IN_BUFFER).
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Firmware/EventReport.h"

namespace vorel::rendering {

struct ReportRequest : EVENT_REPORT {
  ReportRequest() : EVENT_REPORT{} {}

  std::vector<std::uint8_t> payload;
};

}  // namespace vorel::rendering
