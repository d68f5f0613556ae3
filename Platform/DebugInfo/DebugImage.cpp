/*
 * Reads a PE32 file held in memory into a list of fully named sections, and compares two such
 * images byte by byte. Parse takes ownership of the bytes and walks the headers in file order: DOS
 * header, PE signature, file header, optional header, then the section table. The sections keep
 * views into those owned bytes rather than copies. A header or section that does not fit in the
 * file ends the parse with an ImageLoadError. The comparison then works on the parsed sections
 * alone and reports the first difference it meets as text.
 */
#include "Platform/DebugInfo/DebugImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/PeFormat.h"

namespace vorel::emulator {

namespace {

constexpr std::uint32_t kDebugDirectoryIndex = 6;
// Size in the file of one COFF symbol record, needed to step over the symbol table to the string
// table behind it.
constexpr std::size_t kCoffSymbolSize = 18;
constexpr char kLongNameMark = '/';

// The offset is checked first so that the subtraction cannot wrap, and no sum is formed that could
// overflow. With offset 90, size 20 and limit 100, 20 is more than the 10 bytes left and the
// result is false.
bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) { return offset <= limit && size <= limit - offset; }

}  // namespace

// The bytes are moved into the image before the headers are parsed, because the section spans
// point into file_'s buffer. Moving the image hands that buffer on and keeps the spans valid; a
// copy would leave them pointing at the source's bytes, which is why copying is deleted.
DebugImage DebugImage::Parse(std::string name, std::vector<std::uint8_t> file) {
  DebugImage image;
  image.name_ = std::move(name);
  image.file_ = std::move(file);
  image.ParseHeaders();
  return image;
}

DebugImage DebugImage::FromFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw ImageLoadError(path.filename().string(), "file", "cannot be read from " + path.string());
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  return Parse(path.filename().string(), std::move(bytes));
}

// The first section of that name wins when names repeat. The pointer refers to an element of
// sections_, so it must not outlive the image's contents.
const NamedSection* DebugImage::Find(std::string_view name) const {
  for (const NamedSection& section : sections_) {
    if (section.name == name) {
      return &section;
    }
  }
  return nullptr;
}

void DebugImage::ParseHeaders() {
  auto fail = [this](const std::string& field, const std::string& detail) { throw ImageLoadError(name_, field, detail); };
  // Bounds are checked before the copy, and memcpy is used because a header may start at an offset
  // that is not aligned for its type.
  auto read = [&](auto& value, std::uint64_t offset, const char* field) {
    if (!Fits(offset, sizeof value, file_.size())) {
      fail(field, "runs past the end of the file");
    }
    std::memcpy(&value, file_.data() + offset, sizeof value);
  };

  pe::DosHeader dos;
  read(dos, 0, "DOS header");
  std::uint32_t signature = 0;
  read(signature, dos.peHeaderOffset, "PE signature");
  if (dos.magic != pe::kDosMagic || signature != pe::kPeSignature) {
    fail("PE signature", "is not that of a PE image");
  }
  const std::uint64_t fileHeaderOffset = std::uint64_t{dos.peHeaderOffset} + sizeof signature;
  pe::FileHeader fileHeader;
  read(fileHeader, fileHeaderOffset, "file header");
  const std::uint64_t optionalOffset = fileHeaderOffset + sizeof fileHeader;
  pe::OptionalHeader32 optional;
  read(optional, optionalOffset, "optional header");
  if (optional.magic != pe::kOptionalHeader32Magic) {
    fail("optional header magic", "is not PE32");
  }
  preferredBase_ = optional.imageBase;
  // Entry 6 exists just when the count is at least 7. Otherwise debugDirectory_ stays at zero
  // size, which DifferenceFromShipped takes as no directory.
  if (optional.numberOfRvaAndSizes > kDebugDirectoryIndex) {
    pe::DataDirectory directory;
    read(directory, optionalOffset + sizeof optional + kDebugDirectoryIndex * sizeof directory, "debug directory");
    debugDirectory_ = {directory.virtualAddress, directory.size};
  }

  // Long names are "/N": N is the offset of the name in the string table, which
  // follows the COFF symbol table.
  const std::uint64_t stringTable =
      std::uint64_t{fileHeader.pointerToSymbolTable} + std::uint64_t{fileHeader.numberOfSymbols} * kCoffSymbolSize;
  // A name of exactly eight characters has no terminator, hence the bounded length. With a symbol
  // table present, "/4" is replaced by the text 4 bytes into the string table; without one, it is
  // kept as it stands.
  auto fullName = [&](const char (&shortName)[8]) {
    std::string text(shortName, strnlen(shortName, sizeof shortName));
    if (text.empty() || text[0] != kLongNameMark || fileHeader.pointerToSymbolTable == 0) {
      return text;
    }
    const std::uint64_t offset = stringTable + std::strtoull(text.c_str() + 1, nullptr, 10);
    if (offset >= file_.size()) {
      fail("section name " + text, "lies outside the file");
    }
    const char* start = reinterpret_cast<const char*>(file_.data() + offset);
    return std::string(start, strnlen(start, file_.size() - offset));
  };

  // The file's own optional header size is used, since the data directories counted in it lie
  // between the fixed fields and the section table.
  const std::uint64_t sectionTable = optionalOffset + fileHeader.sizeOfOptionalHeader;
  for (std::uint16_t index = 0; index < fileHeader.numberOfSections; ++index) {
    pe::SectionHeader header;
    read(header, sectionTable + index * sizeof header, "section table");
    // Raw data is usually padded to the file alignment, and the padding is not part of the
    // section: 0x200 raw bytes for a virtual size of 0x123 give a span of 0x123. When the virtual
    // size is the larger, the span is shorter than the section and the rest counts as zeros.
    const std::uint32_t rawSize = std::min(header.sizeOfRawData, header.virtualSize);
    if (!Fits(header.pointerToRawData, rawSize, file_.size())) {
      fail("section " + fullName(header.name), "raw data runs past the end of the file");
    }
    sections_.push_back({fullName(header.name), header.virtualAddress, header.virtualSize,
                         std::span<const std::uint8_t>(file_.data() + header.pointerToRawData, rawSize)});
  }
}

// The check runs one way: sections that exist in `debug` alone are not looked at. The preferred
// base is compared first, as equal RVAs would otherwise stand for different addresses.
std::optional<std::string> DifferenceFromShipped(const DebugImage& shipped, const DebugImage& debug) {
  auto hex = [](std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return std::string(text);
  };
  if (shipped.PreferredBase() != debug.PreferredBase()) {
    return "the preferred base is " + hex(debug.PreferredBase()) + ", not " + hex(shipped.PreferredBase());
  }
  const RvaRange directory = shipped.DebugDirectory();
  // Just the directory's start has to agree, because its size may differ between the two links.
  if (directory.size != 0 && debug.DebugDirectory().rva != directory.rva) {
    return "the debug directory lies at RVA " + hex(debug.DebugDirectory().rva) + ", not " + hex(directory.rva);
  }
  auto inDirectory = [&](std::uint64_t rva) { return rva >= directory.rva && rva < directory.rva + directory.size; };
  // A section's bytes in memory: its raw data, then zeros.
  auto byteAt = [](const NamedSection& section, std::size_t offset) -> std::uint8_t {
    return offset < section.bytes.size() ? section.bytes[offset] : 0;
  };
  for (const NamedSection& section : shipped.Sections()) {
    const NamedSection* twin = debug.Find(section.name);
    if (twin == nullptr || twin->virtualAddress != section.virtualAddress) {
      return "section " + section.name + " is not at RVA " + hex(section.virtualAddress);
    }
    const std::uint64_t end = std::uint64_t{section.virtualAddress} + section.virtualSize;
    // A smaller twin is refused. A larger one is accepted only if the shipped section's last byte
    // belongs to the debug directory: for a section at 0x3000 of 0x100 bytes and a directory at
    // 0x30E0 of 0x20 bytes, that byte is 0x30FF, so the growth is put down to the directory.
    if (twin->virtualSize < section.virtualSize || (twin->virtualSize > section.virtualSize && !inDirectory(end - 1))) {
      return "section " + section.name + " holds " + hex(twin->virtualSize) + " bytes, not " + hex(section.virtualSize);
    }
    // Offsets run over the virtual size, not the raw size, so a zero tail stored in one file and
    // left out of the other counts as equal.
    for (std::size_t offset = 0; offset < section.virtualSize; ++offset) {
      const std::uint64_t rva = section.virtualAddress + offset;
      if (!inDirectory(rva) && byteAt(section, offset) != byteAt(*twin, offset)) {
        return "section " + section.name + " differs at RVA " + hex(rva);
      }
    }
  }
  return std::nullopt;
}

}  // namespace vorel::emulator
