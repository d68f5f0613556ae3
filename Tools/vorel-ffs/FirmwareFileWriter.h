// PI firmware files and their sections, written byte for byte: a section is its
// 4-byte header (24-bit size, type) and body; a file is its 24-byte header (name,
// checksums, type, attributes, 24-bit size, state) and its sections, each on a
// 4-byte boundary. Files are written in the state of a complete file in a volume
// erased to 0xFF, with a data checksum.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "Platform/ImageFormat/FirmwareFileFormat.h"

namespace vorel::ffs {

using Bytes = std::vector<std::uint8_t>;

struct Section {
  std::uint8_t type = 0;
  Bytes body;
};

// The PEI dependency expression: always true, or every one of these PPIs installed.
struct DependsOnNothing {};
using Dependency = std::variant<DependsOnNothing, std::vector<emulator::pi::Guid>>;

Bytes DependencyExpression(const Dependency& dependency);
// The name or version text as UCS-2 with its terminating zero; ASCII only.
Bytes Ucs2(const std::string& text);

Section DependencySection(const Dependency& dependency);
Section UserInterfaceSection(const std::string& name);
Section VersionSection(std::uint16_t buildNumber, const std::string& version);

// The section with its header; the writer refuses one past the 24-bit size.
Bytes WriteSection(const Section& section);

struct FirmwareFile {
  emulator::pi::Guid name{};
  std::uint8_t type = 0;
  // The alignment the file's data (what follows its header) needs in a volume:
  // one of the eight the attribute bits can say (1, 16, 128, ... 64 KiB).
  std::uint32_t dataAlignment = 1;
  std::vector<Section> sections;
};

Bytes WriteFirmwareFile(const FirmwareFile& file);

// The data alignment a written file's attributes ask for.
std::uint32_t DataAlignmentOf(const Bytes& writtenFile);

}  // namespace vorel::ffs
