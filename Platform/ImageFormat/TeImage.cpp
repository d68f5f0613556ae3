// The terse form of an image: a TE header replaces the PE32 headers up to the
// section table, which follows it unchanged. Section headers, the entry point
// and the relocation directory keep their PE32 values, so a PE32 file offset is
// this file's offset plus StrippedSize less the TE header's size, and every RVA
// is still relative to the image base the stripped headers began at. A PI
// loader takes the headers to end where the code begins (BaseOfCode less the
// stripped bytes, plus the TE header) and copies each section from past there.
#include <algorithm>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/FirmwareFileFormat.h"
#include "Platform/ImageFormat/ImageBytes.h"
#include "Platform/ImageFormat/PeFormat.h"
#include "Platform/ImageFormat/PeImage.h"

namespace vorel::emulator {

void PeImage::ParseTeHeaders() {
  auto fail = [this](const std::string& field, const std::string& detail) { throw ImageLoadError(name_, field, detail); };
  const std::uint64_t fileSize = file_.size();
  if (!Fits(0, sizeof(pi::TeHeader), fileSize)) {
    fail("TE header", "file of " + std::to_string(fileSize) + " bytes is too short");
  }
  const auto header = ReadAt<pi::TeHeader>(file_, 0);
  if (header.machine != pe::kMachineI386) {
    fail("machine", "is " + Hex(header.machine) + ", not i386 (0x14C)");
  }
  if (header.imageBase % kPageSize != 0 || header.imageBase > UINT32_MAX) {
    fail("image base", Hex(header.imageBase) + " is not a page-aligned 32-bit address");
  }
  const std::uint64_t tableBytes = std::uint64_t{header.numberOfSections} * sizeof(pe::SectionHeader);
  if (!Fits(sizeof header, tableBytes, fileSize)) {
    fail("section table", std::to_string(header.numberOfSections) + " sections run past the file");
  }
  if (header.strippedSize < sizeof header) {
    fail("stripped size", Hex(header.strippedSize) + " is smaller than the TE header that replaces it");
  }
  preferredBase_ = static_cast<std::uint32_t>(header.imageBase);
  entryRva_ = header.addressOfEntryPoint;
  headerRva_ = header.strippedSize - static_cast<std::uint32_t>(sizeof header);
  sizeOfHeaders_ = static_cast<std::uint32_t>(sizeof header + tableBytes);

  // No size of image in a TE header: it ends with the page of its last section.
  sizeOfImage_ = kMaximumImageSize;
  ParseSections(sizeof header, header.numberOfSections, -std::int64_t{headerRva_});
  std::uint32_t end = headerRva_ + sizeOfHeaders_;
  for (const PeSection& section : sections_) {
    end = std::max(end, section.virtualAddress + section.virtualSize);
  }
  sizeOfImage_ = (end + kPageSize - 1) / kPageSize * kPageSize;

  CheckLoaderHeaderSize(header);
  CheckEntryPoint();
  ParseRelocations(header.relocationDirectoryRva, header.relocationDirectorySize);
}

void PeImage::CheckLoaderHeaderSize(const pi::TeHeader& header) const {
  const std::int64_t loaderHeaderSize =
      std::int64_t{sizeof header} + header.baseOfCode - std::int64_t{header.strippedSize};
  if (loaderHeaderSize < std::int64_t{sizeOfHeaders_}) {
    throw ImageLoadError(name_, "base of code",
                         Hex(header.baseOfCode) + " puts the end of the headers inside the TE header or section table");
  }
  for (const PeSection& section : sections_) {
    if (section.rawSize != 0 && section.rawOffset < loaderHeaderSize) {
      throw ImageLoadError(name_, "layout",
                           "section " + section.name + " data at file offset " + Hex(section.rawOffset) + ", below the header size " +
                               Hex(static_cast<std::uint64_t>(loaderHeaderSize)) +
                               " that a loader derives from the base of code: a loader would never copy it");
    }
  }
}

}  // namespace vorel::emulator
