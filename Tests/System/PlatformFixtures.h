// What the system tests of the real images share: the build's two images,
// loaded once per test program, and the typical report.
#pragma once

#include "Pi/StatusCodeValues.h"
#include "Platform/Emulator/EmulatedPlatform.h"
#include "RecordLayout.h"
#include "Tests/Support/SystemImages.h"

namespace vorel::test {

inline const emulator::PlatformImages& Images() {
  static const emulator::PlatformImages images = emulator::PlatformImages::FromDirectory(ImageDirectory());
  return images;
}

// 0x801000B1 with the ten payload bytes 00 to 09 (a sized payload), as a progress code.
inline rendering::ReportRequest TypicalReport() {
  rendering::ReportRequest report;
  report.Type = EFI_PROGRESS_CODE;
  report.Value = 0x801000B1;
  report.Size = 10;
  report.DataType = VOREL_DATA_TYPE_SIZED;
  report.payload = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
  return report;
}

// The typical report without a payload address: refused, with its assertion.
inline rendering::ReportRequest ReportWithoutPayload() {
  rendering::ReportRequest report = TypicalReport();
  report.Placement = EVENT_REPORTER_ADDRESS_AS_GIVEN;
  report.DataAddress = 0;
  report.payload.clear();
  return report;
}

}  // namespace vorel::test
