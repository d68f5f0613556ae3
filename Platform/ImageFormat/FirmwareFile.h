// A PI firmware file as a PEI Foundation finds it in a volume erased to 0xFF:
// its header checksum, state and size, its data checksum and its sections are
// checked when it is parsed, and the module image is taken from its PE32 or TE
// section. Anything wrong is an ImageLoadError naming the file and the field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ImageFormat/FirmwareFileFormat.h"
#include "Platform/ImageFormat/PeImage.h"

namespace vorel::emulator {

struct FirmwareFileSection {
  std::uint8_t type = 0;
  std::uint32_t offset = 0;  // of the section header in the file
  std::vector<std::uint8_t> body;
};

class FirmwareFile {
 public:
  static FirmwareFile Parse(std::string name, std::vector<std::uint8_t> bytes);
  static FirmwareFile FromFile(const std::filesystem::path& path);

  const std::string& Name() const { return name_; }
  const pi::Guid& FileName() const { return header_.name; }
  std::uint8_t Type() const { return header_.type; }
  std::uint8_t Attributes() const { return header_.attributes; }
  const std::vector<FirmwareFileSection>& Sections() const { return sections_; }

  // The image of the file's one PE32 or TE section, parsed under `imageName`.
  PeImage Image(const std::string& imageName) const;

 private:
  FirmwareFile() = default;
  void ParseSections(const std::vector<std::uint8_t>& bytes);

  std::string name_;
  pi::FileHeader header_{};
  std::vector<FirmwareFileSection> sections_;
};

}  // namespace vorel::emulator
