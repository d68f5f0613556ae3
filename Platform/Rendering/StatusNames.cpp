/*
 * Turns a 32-bit status value into text: the constant's own name when the table holds the value,
 * otherwise its hexadecimal form. The table is built at compile time and searched from the front,
 * so the first matching value wins. An unlisted value is no error; the caller gets a readable
 * string either way.
 */
#include <array>
#include <cstdio>
#include <utility>

#include "Platform/Rendering/DiagnosticText.h"
#include "Uefi/EfiStatusValues.h"

namespace vorel::rendering {

namespace {

// The statuses the renderer names: each value and its name from one statement.
#define NAMED_STATUS(Status) std::pair<std::uint32_t, const char*>{Status, #Status}

// The size must match the list: too small fails to compile, while a spare slot would be a zero
// value with a null name.
constexpr std::array<std::pair<std::uint32_t, const char*>, 37> kStatusNames{{
    NAMED_STATUS(EFI_SUCCESS),
    NAMED_STATUS(EFI_LOAD_ERROR),
    NAMED_STATUS(EFI_INVALID_PARAMETER),
    NAMED_STATUS(EFI_UNSUPPORTED),
    NAMED_STATUS(EFI_BAD_BUFFER_SIZE),
    NAMED_STATUS(EFI_BUFFER_TOO_SMALL),
    NAMED_STATUS(EFI_NOT_READY),
    NAMED_STATUS(EFI_DEVICE_ERROR),
    NAMED_STATUS(EFI_WRITE_PROTECTED),
    NAMED_STATUS(EFI_OUT_OF_RESOURCES),
    NAMED_STATUS(EFI_VOLUME_CORRUPTED),
    NAMED_STATUS(EFI_VOLUME_FULL),
    NAMED_STATUS(EFI_NO_MEDIA),
    NAMED_STATUS(EFI_MEDIA_CHANGED),
    NAMED_STATUS(EFI_NOT_FOUND),
    NAMED_STATUS(EFI_ACCESS_DENIED),
    NAMED_STATUS(EFI_NO_RESPONSE),
    NAMED_STATUS(EFI_NO_MAPPING),
    NAMED_STATUS(EFI_TIMEOUT),
    NAMED_STATUS(EFI_NOT_STARTED),
    NAMED_STATUS(EFI_ALREADY_STARTED),
    NAMED_STATUS(EFI_ABORTED),
    NAMED_STATUS(EFI_ICMP_ERROR),
    NAMED_STATUS(EFI_TFTP_ERROR),
    NAMED_STATUS(EFI_PROTOCOL_ERROR),
    NAMED_STATUS(EFI_INCOMPATIBLE_VERSION),
    NAMED_STATUS(EFI_SECURITY_VIOLATION),
    NAMED_STATUS(EFI_CRC_ERROR),
    NAMED_STATUS(EFI_END_OF_MEDIA),
    NAMED_STATUS(EFI_END_OF_FILE),
    NAMED_STATUS(EFI_INVALID_LANGUAGE),
    NAMED_STATUS(EFI_COMPROMISED_DATA),
    NAMED_STATUS(EFI_NOT_AVAILABLE_YET),
    NAMED_STATUS(EFI_WARN_UNKNOWN_GLYPH),
    NAMED_STATUS(EFI_WARN_DELETE_FAILURE),
    NAMED_STATUS(EFI_WARN_WRITE_FAILURE),
    NAMED_STATUS(EFI_WARN_BUFFER_TOO_SMALL),
}};

#undef NAMED_STATUS

}  // namespace

std::string StatusName(std::uint32_t status) {
  for (const auto& [value, name] : kStatusNames) {
    if (value == status) {
      return name;
    }
  }
  // The hexadecimal form takes 11 bytes with its terminator, so 16 suffice: 0x1234 becomes
  // "0x00001234".
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", status);
  return text;
}

}  // namespace vorel::rendering
