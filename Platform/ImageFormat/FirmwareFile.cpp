/*
 * Turns the bytes of a firmware file into a checked header and a list of section bodies, and takes
 * the module image out of them. FromFile reads the whole file and hands it to Parse, which checks
 * the header, the size and the data checksum before ParseSections walks the sections. Image then
 * picks the single PE32 or TE section and passes its body to PeImage::Parse. Each failed check
 * throws an ImageLoadError, so a caller gets a complete object or none.
 */
#include "Platform/ImageFormat/FirmwareFile.h"

#include <fstream>
#include <iterator>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/ImageBytes.h"

namespace vorel::emulator {

namespace {

// A 24-bit size of all ones says that a 32-bit size follows the header; no
// file or section of a PEIM needs one, so the reader refuses them.
constexpr std::uint32_t kExtendedSizeMarker = pi::kMaximumSize24;

// Rounds up to the next multiple: with alignment 4, 0x2D becomes 0x30 and 0x30 stays.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

}  // namespace

FirmwareFile FirmwareFile::Parse(std::string name, std::vector<std::uint8_t> bytes) {
  FirmwareFile file;
  file.name_ = std::move(name);
  auto fail = [&file](const std::string& field, const std::string& detail) {
    throw ImageLoadError(file.name_, field, detail);
  };
  if (!Fits(0, sizeof(pi::FileHeader), bytes.size())) {
    fail("file header", "file of " + std::to_string(bytes.size()) + " bytes is too short");
  }
  file.header_ = ReadAt<pi::FileHeader>(bytes, 0);
  const pi::FileHeader& header = file.header_;
  if (pi::FileHeaderSum(header) != 0) {
    fail("header checksum", Hex(header.headerChecksum) + " does not make the header sum to zero");
  }
  if (header.state != pi::kFileStateValidErased1) {
    fail("state", Hex(header.state) + " is not a complete file's (" + Hex(pi::kFileStateValidErased1) + ")");
  }
  const std::uint32_t size = pi::ReadSize24(header.size);
  // The size must equal the whole input, so trailing bytes are refused as well as a truncated
  // file.
  if (size == kExtendedSizeMarker || size < sizeof header || size != bytes.size()) {
    fail("size", Hex(size) + " is not the file's " + Hex(bytes.size()) + " bytes");
  }
  const std::span<const std::uint8_t> data = std::span(bytes).subspan(sizeof header);
  if ((header.attributes & pi::kFileAttributeChecksum) != 0) {
    // The sum is cut to 8 bits before the test: data summing to 0x5C need a checksum of 0xA4,
    // since together they make 0x100.
    if (static_cast<std::uint8_t>(pi::Sum8(data) + header.dataChecksum) != 0) {
      fail("data checksum", Hex(header.dataChecksum) + " does not make the data sum to zero");
    }
  } else if (header.dataChecksum != pi::kFixedDataChecksum) {
    fail("data checksum", Hex(header.dataChecksum) + " is not the fixed " + Hex(pi::kFixedDataChecksum) +
                              " of a file without a data checksum");
  }
  file.ParseSections(bytes);
  return file;
}

FirmwareFile FirmwareFile::FromFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw ImageLoadError(path.filename().string(), "file", "cannot be read from " + path.string());
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  return Parse(path.filename().string(), std::move(bytes));
}

void FirmwareFile::ParseSections(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t offset = sizeof(pi::FileHeader);
  // Padding after the last section may be absent: one at 0x18 of size 0x15 ends at 0x2D, the next
  // offset is 0x30, and a file of 0x2D bytes simply ends the loop. A file with a header alone
  // yields no sections.
  while (offset < bytes.size()) {
    const std::string field = "section at " + Hex(offset);
    if (!Fits(offset, sizeof(pi::SectionHeader), bytes.size())) {
      throw ImageLoadError(name_, field, "header runs past the file");
    }
    const auto header = ReadAt<pi::SectionHeader>(bytes, offset);
    const std::uint32_t size = pi::ReadSize24(header.size);
    // A size below the 4-byte header is refused here; a size of zero would leave the offset in
    // place and the loop would not end.
    if (size == kExtendedSizeMarker || size < sizeof header || !Fits(offset, size, bytes.size())) {
      throw ImageLoadError(name_, field, "size " + Hex(size) + " is invalid or runs past the file");
    }
    FirmwareFileSection& section = sections_.emplace_back();
    section.type = header.type;
    section.offset = offset;
    // The body leaves out the section header and is a copy, so it does not depend on `bytes` after
    // parsing.
    section.body.assign(bytes.begin() + offset + sizeof header, bytes.begin() + offset + size);
    offset = AlignUp(offset + size, pi::kSectionAlignment);
  }
}

PeImage FirmwareFile::Image(const std::string& imageName) const {
  const FirmwareFileSection* found = nullptr;
  // The search goes on after a match so that a second image section is noticed instead of ignored.
  for (const FirmwareFileSection& section : sections_) {
    if (section.type == pi::kSectionPe32 || section.type == pi::kSectionTe) {
      if (found != nullptr) {
        throw ImageLoadError(name_, "image section", "there is more than one PE32 or TE section");
      }
      found = &section;
    }
  }
  if (found == nullptr) {
    throw ImageLoadError(name_, "image section", "there is no PE32 or TE section");
  }
  const bool terse = found->type == pi::kSectionTe;
  const std::string field = terse ? "TE section" : "PE32 section";
  // The section's type says which form it holds; the image's signature must agree.
  const bool teSignature = Fits(0, 2, found->body.size()) && ReadAt<std::uint16_t>(found->body, 0) == pi::kTeSignature;
  // PeImage::Parse chooses its form from this same signature, so a mismatch let through here would
  // be parsed as the other form.
  if (terse != teSignature) {
    throw ImageLoadError(name_, field, terse ? "does not start with 'VZ'" : "starts with 'VZ'");
  }
  try {
    return PeImage::Parse(imageName, found->body);
  } catch (const ImageLoadError& error) {
    // Rethrown under the firmware file's name with the section put before the field, so a bad
    // machine field reads as "PE32 section machine".
    throw ImageLoadError(name_, field + " " + error.Field(), error.Detail());
  }
}

}  // namespace vorel::emulator
