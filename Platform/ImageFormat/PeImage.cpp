/*
 * Checks an executable image and lays it out in memory form at a chosen base. Parse keeps the
 * file's bytes and lets the header parser for its form fill in the sizes, the section list and the
 * addresses of words to relocate. Layout builds the unrelocated image from these, and
 * ParseRelocations already uses it to read the relocation table. MapAt calls it again and adjusts
 * the listed words, relying on the bounds established during parsing instead of checking them
 * again.
 */
#include "Platform/ImageFormat/PeImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/FirmwareFileFormat.h"
#include "Platform/ImageFormat/ImageBytes.h"
#include "Platform/ImageFormat/PeFormat.h"

namespace vorel::emulator {

PeImage PeImage::Parse(std::string name, std::vector<std::uint8_t> file) {
  PeImage image;
  image.name_ = std::move(name);
  image.file_ = std::move(file);
  // Anything without the TE signature takes the PE path, including a file too short to hold one,
  // which is then refused for its length.
  if (image.file_.size() >= sizeof(pi::kTeSignature) && ReadAt<std::uint16_t>(image.file_, 0) == pi::kTeSignature) {
    image.form_ = ImageForm::kTe;
    image.ParseTeHeaders();
  } else {
    image.ParsePeHeaders();
  }
  return image;
}

PeImage PeImage::FromFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw ImageLoadError(path.filename().string(), "file", "cannot be read from " + path.string());
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  return Parse(path.filename().string(), std::move(bytes));
}

// Reads each structure only after checking that it fits, and fills the members in the order the
// later steps need: sizes first, then sections, then the entry point and the relocations.
void PeImage::ParsePeHeaders() {
  auto fail = [this](const std::string& field, const std::string& detail) { throw ImageLoadError(name_, field, detail); };
  const std::uint64_t fileSize = file_.size();

  if (!Fits(0, sizeof(pe::DosHeader), fileSize)) {
    fail("DOS header", "file of " + std::to_string(fileSize) + " bytes is too short");
  }
  const auto dos = ReadAt<pe::DosHeader>(file_, 0);
  if (dos.magic != pe::kDosMagic) {
    fail("DOS header magic", "is " + Hex(dos.magic) + ", not 'MZ'");
  }
  // Widened to 64 bits so that adding header sizes to a value such as 0xFFFFFFF0 cannot wrap
  // around.
  const std::uint64_t peOffset = dos.peHeaderOffset;
  if (!Fits(peOffset, 4 + sizeof(pe::FileHeader), fileSize)) {
    fail("PE header offset", Hex(peOffset) + " leaves no room for the PE headers in " + Hex(fileSize) + " bytes");
  }
  if (ReadAt<std::uint32_t>(file_, peOffset) != pe::kPeSignature) {
    fail("PE signature", "is not 'PE\\0\\0'");
  }
  const auto fileHeader = ReadAt<pe::FileHeader>(file_, peOffset + 4);
  if (fileHeader.machine != pe::kMachineI386) {
    fail("machine", "is " + Hex(fileHeader.machine) + ", not i386 (0x14C)");
  }
  const std::uint64_t optionalOffset = peOffset + 4 + sizeof(pe::FileHeader);
  // The declared size may exceed the 96-byte structure, since the data directories lie in it too,
  // so the whole of it must be in the file.
  if (fileHeader.sizeOfOptionalHeader < sizeof(pe::OptionalHeader32) ||
      !Fits(optionalOffset, fileHeader.sizeOfOptionalHeader, fileSize)) {
    fail("optional header size", Hex(fileHeader.sizeOfOptionalHeader) + " is too small or runs past the file");
  }
  const auto optional = ReadAt<pe::OptionalHeader32>(file_, optionalOffset);
  if (optional.magic != pe::kOptionalHeader32Magic) {
    fail("optional header magic", "is " + Hex(optional.magic) + ", not PE32 (0x10B)");
  }
  // Zero needs its own test because it would pass as a multiple of the page size.
  if (optional.sectionAlignment == 0 || optional.sectionAlignment % kPageSize != 0) {
    fail("section alignment", Hex(optional.sectionAlignment) + " is not a multiple of the 4 KiB page");
  }
  if (optional.imageBase % kPageSize != 0) {
    fail("image base", Hex(optional.imageBase) + " is not page aligned");
  }
  // The upper limit also bounds the buffer that Layout allocates.
  if (optional.sizeOfImage == 0 || optional.sizeOfImage > kMaximumImageSize) {
    fail("size of image", Hex(optional.sizeOfImage) + " is outside 1.." + Hex(kMaximumImageSize));
  }
  // Layout copies this many bytes from the file into the image, so both must be large enough.
  if (optional.sizeOfHeaders == 0 || optional.sizeOfHeaders > optional.sizeOfImage ||
      optional.sizeOfHeaders > fileSize) {
    fail("size of headers", Hex(optional.sizeOfHeaders) + " exceeds the image or the file");
  }
  // Sixteen directories take 128 bytes and so need an optional header of at least 96 + 128 = 224
  // bytes.
  const std::uint64_t directoryBytes = std::uint64_t{optional.numberOfRvaAndSizes} * sizeof(pe::DataDirectory);
  if (optional.numberOfRvaAndSizes > pe::kMaximumDataDirectories ||
      sizeof(pe::OptionalHeader32) + directoryBytes > fileHeader.sizeOfOptionalHeader) {
    fail("number of data directories", std::to_string(optional.numberOfRvaAndSizes) + " do not fit the optional header");
  }
  preferredBase_ = optional.imageBase;
  sizeOfImage_ = optional.sizeOfImage;
  sizeOfHeaders_ = optional.sizeOfHeaders;
  entryRva_ = optional.addressOfEntryPoint;

  const std::uint64_t sectionTableOffset = optionalOffset + fileHeader.sizeOfOptionalHeader;
  if (!Fits(sectionTableOffset, std::uint64_t{fileHeader.numberOfSections} * sizeof(pe::SectionHeader), fileSize) ||
      sectionTableOffset > optional.sizeOfHeaders) {
    fail("section table", std::to_string(fileHeader.numberOfSections) + " sections at " + Hex(sectionTableOffset) +
                              " run past the file or the headers");
  }
  // The shift is zero because raw data pointers in a PE file already count from its start. The
  // cast loses nothing, as the offset was found to be no greater than the 32-bit sizeOfHeaders.
  ParseSections(static_cast<std::uint32_t>(sectionTableOffset), fileHeader.numberOfSections, 0);
  CheckEntryPoint();

  // Comes after the sections because the table is read from the laid-out image. Without this
  // directory relocatedWords_ stays empty and MapAt changes no words.
  if (optional.numberOfRvaAndSizes > pe::kBaseRelocationDirectory) {
    const auto directory = ReadAt<pe::DataDirectory>(
        file_, optionalOffset + sizeof(pe::OptionalHeader32) + pe::kBaseRelocationDirectory * sizeof(pe::DataDirectory));
    ParseRelocations(directory.virtualAddress, directory.size);
  }
}

void PeImage::CheckEntryPoint() const {
  const bool entryExecutable = std::any_of(sections_.begin(), sections_.end(), [this](const PeSection& section) {
    // The lower bound is tested first so that the unsigned subtraction cannot wrap. For a section
    // at 0x1000 of size 0x200, 0x11FF is inside and 0x1200 is not.
    return section.executable && entryRva_ >= section.virtualAddress &&
           entryRva_ - section.virtualAddress < section.virtualSize;
  });
  if (!entryExecutable) {
    throw ImageLoadError(name_, "entry point", Hex(entryRva_) + " is not inside an executable section");
  }
}

// Appends `count` checked sections to sections_. The caller has checked that the table lies in the
// file and has set the image and header sizes. `rawOffsetShift` is added to each raw data pointer
// to get its offset in file_.
void PeImage::ParseSections(std::uint32_t sectionTableOffset, std::uint16_t count, std::int64_t rawOffsetShift) {
  // Starting at the end of the headers keeps the first section from overlapping them.
  std::uint32_t previousEnd = headerRva_ + sizeOfHeaders_;
  for (std::uint16_t index = 0; index < count; index++) {
    const auto header = ReadAt<pe::SectionHeader>(file_, sectionTableOffset + std::uint64_t{index} * sizeof(pe::SectionHeader));
    PeSection section;
    // The length is capped at eight because a full-length name has no terminator.
    section.name.assign(header.name, strnlen(header.name, sizeof header.name));
    const std::string field = "section " + std::to_string(index) + " (" + section.name + ")";
    auto fail = [&](const std::string& what, const std::string& detail) { throw ImageLoadError(name_, field + " " + what, detail); };

    // A virtual size of zero means the raw size; raw bytes past the virtual size
    // are file padding and stay out of memory, virtual bytes past the raw ones are zero.
    section.virtualAddress = header.virtualAddress;
    section.virtualSize = header.virtualSize != 0 ? header.virtualSize : header.sizeOfRawData;
    // A virtual size of 0x1800 with 0x1A00 raw bytes gives a rawSize of 0x1800; a virtual size of
    // 0 with 0x400 raw bytes makes both 0x400.
    section.rawSize = std::min(header.sizeOfRawData, section.virtualSize);
    // Signed, since a negative shift can take the offset below zero; that case is refused below.
    const std::int64_t rawOffset = std::int64_t{header.pointerToRawData} + rawOffsetShift;
    section.readable = (header.characteristics & pe::kSectionRead) != 0;
    section.writable = (header.characteristics & pe::kSectionWrite) != 0;
    section.executable = (header.characteristics & pe::kSectionExecute) != 0;

    // Sections must come in ascending order. After one at 0x1000 of size 0x1234, which ends at
    // 0x2234, the next can start at 0x3000 at the earliest.
    if (section.virtualAddress % kPageSize != 0 || section.virtualAddress < previousEnd) {
      fail("virtual address", Hex(section.virtualAddress) + " is not page aligned or overlaps what precedes it");
    }
    // This also keeps the previousEnd sum below from wrapping, since it cannot exceed the image
    // size.
    if (!Fits(section.virtualAddress, section.virtualSize, sizeOfImage_)) {
      fail("virtual size", Hex(section.virtualAddress) + " + " + Hex(section.virtualSize) + " runs past the image size " +
                               Hex(sizeOfImage_));
    }
    // The whole raw data the header declares must be in the file, padding included.
    if (header.sizeOfRawData != 0 &&
        (rawOffset < 0 || !Fits(static_cast<std::uint64_t>(rawOffset), header.sizeOfRawData, file_.size()))) {
      fail("raw data", Hex(header.pointerToRawData) + " + " + Hex(header.sizeOfRawData) + " runs past the file of " +
                           Hex(file_.size()) + " bytes");
    }
    // A section without raw bytes may carry any pointer, because the check above passes over it,
    // so the pointer is replaced by zero before Layout uses it.
    section.rawOffset = section.rawSize != 0 ? static_cast<std::uint32_t>(rawOffset) : 0;
    previousEnd = section.virtualAddress + section.virtualSize;
    sections_.push_back(section);
  }
}

void PeImage::ParseRelocations(std::uint32_t directoryRva, std::uint32_t directorySize) {
  if (directorySize == 0) {
    return;
  }
  auto fail = [this](const std::string& field, const std::string& detail) { throw ImageLoadError(name_, field, detail); };
  if (!Fits(directoryRva, directorySize, sizeOfImage_)) {
    fail("base relocation directory", Hex(directoryRva) + " + " + Hex(directorySize) + " runs past the image");
  }
  // The directory and its blocks are addressed by their place in memory, not in the file, so they
  // are read from the laid-out image.
  const std::vector<std::uint8_t> image = Layout();
  std::uint64_t offset = directoryRva;
  const std::uint64_t end = std::uint64_t{directoryRva} + directorySize;
  while (offset < end) {
    if (!Fits(offset, sizeof(pe::BaseRelocationBlock), end)) {
      fail("base relocation block at " + Hex(offset), "header runs past the directory");
    }
    const auto block = ReadAt<pe::BaseRelocationBlock>(image, offset);
    // A block must cover at least its own header, or the outer loop might not advance, and must be
    // even so that it ends on a whole 16-bit entry.
    if (block.blockSize < sizeof block || block.blockSize % 2 != 0 || !Fits(offset, block.blockSize, end)) {
      fail("base relocation block at " + Hex(offset), "size " + Hex(block.blockSize) + " is invalid");
    }
    for (std::uint64_t entry = offset + sizeof block; entry < offset + block.blockSize; entry += 2) {
      const auto word = ReadAt<std::uint16_t>(image, entry);
      const std::uint16_t type = word >> pe::kRelocationTypeShift;
      const std::uint64_t target = std::uint64_t{block.pageRva} + (word & pe::kRelocationOffsetMask);
      // Skipped before the target check, since a padding entry's address is not used.
      if (type == pe::kRelocationAbsolute) {
        continue;
      }
      if (type != pe::kRelocationHighLow) {
        fail("base relocation at " + Hex(entry), "type " + std::to_string(type) + " is not supported");
      }
      // All four bytes must lie inside the image, because MapAt reads and writes them without a
      // check.
      if (!Fits(target, sizeof(std::uint32_t), sizeOfImage_)) {
        fail("base relocation at " + Hex(entry), "target " + Hex(target) + " is outside the image");
      }
      relocatedWords_.push_back(static_cast<std::uint32_t>(target));
    }
    offset += block.blockSize;
  }
}

// Starts from zeros, so gaps between sections and virtual bytes past the raw data read as zero.
// The copies need no checks here because parsing has bounded each range against both file and
// image.
std::vector<std::uint8_t> PeImage::Layout() const {
  std::vector<std::uint8_t> image(sizeOfImage_, 0);
  std::copy_n(file_.begin(), sizeOfHeaders_, image.begin() + headerRva_);
  for (const PeSection& section : sections_) {
    std::copy_n(file_.begin() + section.rawOffset, section.rawSize, image.begin() + section.virtualAddress);
  }
  return image;
}

std::vector<std::uint8_t> PeImage::MapAt(std::uint32_t base) const {
  std::vector<std::uint8_t> image = Layout();
  // Unsigned wraparound makes a move downwards work too: from 0x10000000 to 0x00800000 the delta
  // is 0xF0800000, and the word 0x10001234 becomes 0x00801234.
  const std::uint32_t delta = base - preferredBase_;
  for (const std::uint32_t rva : relocatedWords_) {
    std::uint32_t word;
    // Copied with memcpy because a relocated word need not be aligned.
    std::memcpy(&word, image.data() + rva, sizeof word);
    word += delta;
    std::memcpy(image.data() + rva, &word, sizeof word);
  }
  return image;
}

}  // namespace vorel::emulator
