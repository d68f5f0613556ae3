// The terse form of an image: a TE header replaces the PE32 headers up to the
// section table, which follows it unchanged. Section headers, the entry point
// and the relocation directory keep their PE32 values, so a PE32 file offset is
// this file's offset plus StrippedSize less the TE header's size, and every RVA
// is still relative to the image base the stripped headers began at.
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

  CheckEntryPoint();
  ParseRelocations(header.relocationDirectoryRva, header.relocationDirectorySize);
}

}  // namespace vorel::emulator
