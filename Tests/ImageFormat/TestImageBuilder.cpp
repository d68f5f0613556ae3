/*
 * Assembles a PE32 file in a byte vector and writes the link map text that goes with it. Build
 * lays out the sections first, so that file size and raw offsets are known, then writes headers
 * and section bytes into the finished buffer. Section RVAs follow from the index alone, one page
 * each, and the link map relies on the same rule. The poke and peek functions let tests alter or
 * read fields of a built image. Offsets are not checked, so callers must stay inside the vector.
 */
#include "Tests/ImageFormat/TestImageBuilder.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "Platform/ImageFormat/PeFormat.h"

namespace vorel::test {

namespace pe = emulator::pe;

namespace {

// Rounds up by integer division: with an alignment of 0x200, 0x201 gives 0x400, 0x200 stays, and 0
// stays 0, so an empty section takes no file space.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::uint32_t offset, const T& value) {
  // Copying bytes allows an offset that is unaligned for T. The vector is not grown, so the whole
  // value must already fit inside it.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A run of neighbouring RVAs on one page becomes one block, so the list should be grouped by page;
// a page that returns later gets a second block. For 0x1004, 0x1010 and 0x2008 the first block
// holds two entries and the second one entry plus padding, 12 bytes each.
std::vector<std::uint8_t> RelocationBlocks(const std::vector<std::uint32_t>& rvas) {
  std::vector<std::uint8_t> bytes;
  std::size_t index = 0;
  while (index < rvas.size()) {
    const std::uint32_t page = rvas[index] & ~0xFFFu;
    std::vector<std::uint16_t> entries;
    while (index < rvas.size() && (rvas[index] & ~0xFFFu) == page) {
      entries.push_back(static_cast<std::uint16_t>((pe::kRelocationHighLow << pe::kRelocationTypeShift) | (rvas[index] & 0xFFF)));
      index++;
    }
    if (entries.size() % 2 != 0) {
      entries.push_back(pe::kRelocationAbsolute);  // pads the block to a dword
    }
    const pe::BaseRelocationBlock block{page, static_cast<std::uint32_t>(sizeof(pe::BaseRelocationBlock) + 2 * entries.size())};
    const std::size_t at = bytes.size();
    bytes.resize(at + block.blockSize);
    std::memcpy(bytes.data() + at, &block, sizeof block);
    std::memcpy(bytes.data() + at + sizeof block, entries.data(), 2 * entries.size());
  }
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> TestImage::Build() const {
  std::vector<TestSection> all = sections;
  // The relocations have to go last: the directory entry below finds them through the last index,
  // and the RVAs of the caller's sections stay as they were.
  if (!relocatedRvas.empty()) {
    all.push_back({".reloc", RelocationBlocks(relocatedRvas), false, false});
  }
  // For two sections of 0x10 and 0x0C bytes the raw offsets are 0x400 and 0x600, and the file ends
  // at 0x800.
  std::uint32_t fileSize = kTestImageHeadersSize;
  std::vector<std::uint32_t> rawOffsets;
  for (const TestSection& section : all) {
    rawOffsets.push_back(fileSize);
    fileSize += AlignUp(static_cast<std::uint32_t>(section.bytes.size()), kTestImageFileAlignment);
  }
  std::vector<std::uint8_t> file(fileSize, filePadding);
  std::fill_n(file.begin(), kTestImageHeadersSize, 0);

  pe::DosHeader dos{};
  dos.magic = pe::kDosMagic;
  dos.peHeaderOffset = TestImageOffsets::kPeHeader;
  Put(file, 0, dos);
  Put(file, TestImageOffsets::kPeHeader, pe::kPeSignature);

  pe::FileHeader header{};
  header.machine = pe::kMachineI386;
  header.numberOfSections = static_cast<std::uint16_t>(all.size());
  header.sizeOfOptionalHeader = sizeof(pe::OptionalHeader32) + pe::kMaximumDataDirectories * sizeof(pe::DataDirectory);
  Put(file, TestImageOffsets::kPeHeader + 4, header);

  pe::OptionalHeader32 optional{};
  optional.magic = pe::kOptionalHeader32Magic;
  optional.addressOfEntryPoint = entryRva;
  // As a linker sets it: where the first section, the code, begins.
  optional.baseOfCode = SectionRva(0);
  optional.imageBase = kTestImagePreferredBase;
  optional.sectionAlignment = 0x1000;
  optional.fileAlignment = kTestImageFileAlignment;
  // The RVA one page past the last section's start, 0x3000 for two sections; this holds because a
  // section must fit its page.
  optional.sizeOfImage = SectionRva(all.size());
  optional.sizeOfHeaders = kTestImageHeadersSize;
  optional.numberOfRvaAndSizes = pe::kMaximumDataDirectories;
  Put(file, TestImageOffsets::kOptionalHeader, optional);
  if (!relocatedRvas.empty()) {
    const pe::DataDirectory relocations{SectionRva(all.size() - 1), static_cast<std::uint32_t>(all.back().bytes.size())};
    Put(file, TestImageOffsets::kOptionalHeader + sizeof optional + pe::kBaseRelocationDirectory * sizeof relocations,
        relocations);
  }

  for (std::size_t index = 0; index < all.size(); index++) {
    const TestSection& section = all[index];
    pe::SectionHeader sectionHeader{};
    std::memcpy(sectionHeader.name, section.name.data(), std::min(section.name.size(), sizeof sectionHeader.name));
    sectionHeader.virtualSize = static_cast<std::uint32_t>(section.bytes.size()) + section.zeroFill;
    sectionHeader.virtualAddress = SectionRva(index);
    sectionHeader.sizeOfRawData = AlignUp(static_cast<std::uint32_t>(section.bytes.size()), kTestImageFileAlignment);
    sectionHeader.pointerToRawData = rawOffsets[index];
    sectionHeader.characteristics = pe::kSectionRead | (section.writable ? pe::kSectionWrite : 0) |
                                    (section.executable ? pe::kSectionExecute : 0);
    // The table starts at 0x178, so 16 headers of 40 bytes fit before the section data at 0x400,
    // .reloc included.
    Put(file, TestImageOffsets::kSectionTable + static_cast<std::uint32_t>(index) * TestImageOffsets::kSectionHeaderSize,
        sectionHeader);
    std::memcpy(file.data() + rawOffsets[index], section.bytes.data(), section.bytes.size());
  }
  return file;
}

// Dividing an RVA by 0x1000 yields the section number counted from 1, since section i starts at
// 0x1000 * (i + 1). RVA 0x2010 prints as 0002:00000010 with the address 0000000000402010. The
// entry point line is fixed text that matches the default entryRva.
std::string TestImage::LinkMap() const {
  char line[160];
  std::string text = " TestImage\n\n Timestamp is 00000000 (Repro mode)\n\n";
  std::snprintf(line, sizeof line, " Preferred load address is %016X\n\n", kTestImagePreferredBase);
  text += line;
  text += "  Address         Publics by Value              Rva+Base               Lib:Object\n\n";
  for (const auto& [name, rva] : symbols) {
    std::snprintf(line, sizeof line, " %04X:%08X       _%-26s %016X     Test.obj\n", rva / 0x1000, rva % 0x1000,
                  name.c_str(), kTestImagePreferredBase + rva);
    text += line;
  }
  text += "\n entry point at         0001:00000000\n\n Static symbols\n\n";
  return text;
}

// Stores the value in host byte order, which must be little-endian to match the PE format.
void Poke32(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t value) { Put(bytes, offset, value); }

void Poke16(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint16_t value) { Put(bytes, offset, value); }

std::uint32_t Peek32(const std::vector<std::uint8_t>& bytes, std::uint32_t offset) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace vorel::test
