// The PE32 structures the loader reads, as the PE/COFF format lays them out
// (little-endian, byte-packed). Only what an IA32 EFI image needs is named.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorel::emulator::pe {

// Supplies the constants and byte-exact structures with which PeImage.cpp picks a PE32 file apart.
// The structures are copied out of the file and lead from one to the next: the DOS header gives
// the offset of the PE signature, the file header follows it, and the optional header's declared
// size gives the place of the section table. Packing and the assertions at the end hold the
// layouts to the file format, so a changed field that moves a checked offset or size stops the
// build.
inline constexpr std::uint16_t kDosMagic = 0x5A4D;          // "MZ"
inline constexpr std::uint32_t kPeSignature = 0x00004550;   // "PE\0\0"
inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint16_t kOptionalHeader32Magic = 0x010B;
inline constexpr std::uint32_t kMaximumDataDirectories = 16;
// An index into the data directories, so an image has this entry only if it declares at least six.
inline constexpr std::uint32_t kBaseRelocationDirectory = 5;

// Section characteristics.
inline constexpr std::uint32_t kSectionExecute = 0x20000000;
inline constexpr std::uint32_t kSectionRead = 0x40000000;
inline constexpr std::uint32_t kSectionWrite = 0x80000000;

// Base relocation entries: type in the top 4 bits, page offset in the low 12.
inline constexpr std::uint16_t kRelocationTypeShift = 12;
// For example, the word 0x3A10 is type 3 with offset 0xA10; in a block for page 0x2000 it points
// at 0x2A10.
inline constexpr std::uint16_t kRelocationOffsetMask = 0x0FFF;
// A padding entry, which relocates nothing.
inline constexpr std::uint16_t kRelocationAbsolute = 0;
// The full 32-bit word at the target is moved by the load delta.
inline constexpr std::uint16_t kRelocationHighLow = 3;

#pragma pack(push, 1)

struct DosHeader {
  std::uint16_t magic;
  std::uint8_t unused[58];
  std::uint32_t peHeaderOffset;
};

struct FileHeader {
  std::uint16_t machine;
  std::uint16_t numberOfSections;
  std::uint32_t timeDateStamp;
  std::uint32_t pointerToSymbolTable;
  std::uint32_t numberOfSymbols;
  // The section table starts this many bytes after the file header, whatever the size of the
  // structure below.
  std::uint16_t sizeOfOptionalHeader;
  std::uint16_t characteristics;
};

struct DataDirectory {
  std::uint32_t virtualAddress;
  std::uint32_t size;
};

// The fixed part of the PE32 optional header; the data directories follow it.
struct OptionalHeader32 {
  std::uint16_t magic;
  std::uint8_t majorLinkerVersion;
  std::uint8_t minorLinkerVersion;
  std::uint32_t sizeOfCode;
  std::uint32_t sizeOfInitializedData;
  std::uint32_t sizeOfUninitializedData;
  std::uint32_t addressOfEntryPoint;
  std::uint32_t baseOfCode;
  std::uint32_t baseOfData;
  std::uint32_t imageBase;
  std::uint32_t sectionAlignment;
  std::uint32_t fileAlignment;
  std::uint16_t operatingSystemVersion[2];
  std::uint16_t imageVersion[2];
  std::uint16_t subsystemVersion[2];
  std::uint32_t win32VersionValue;
  std::uint32_t sizeOfImage;
  std::uint32_t sizeOfHeaders;
  std::uint32_t checkSum;
  std::uint16_t subsystem;
  std::uint16_t dllCharacteristics;
  std::uint32_t sizeOfStackReserve;
  std::uint32_t sizeOfStackCommit;
  std::uint32_t sizeOfHeapReserve;
  std::uint32_t sizeOfHeapCommit;
  std::uint32_t loaderFlags;
  std::uint32_t numberOfRvaAndSizes;
};

struct SectionHeader {
  // Padded with zeros when shorter, but a name of eight characters has no terminator.
  char name[8];
  std::uint32_t virtualSize;
  std::uint32_t virtualAddress;
  std::uint32_t sizeOfRawData;
  std::uint32_t pointerToRawData;
  std::uint32_t pointerToRelocations;
  std::uint32_t pointerToLinenumbers;
  std::uint16_t numberOfRelocations;
  std::uint16_t numberOfLinenumbers;
  std::uint32_t characteristics;
};

// Followed by 16-bit entries up to blockSize, which counts this header too: a block of 12 bytes
// holds two entries.
struct BaseRelocationBlock {
  std::uint32_t pageRva;
  std::uint32_t blockSize;
};

#pragma pack(pop)

static_assert(sizeof(DosHeader) == 64 && offsetof(DosHeader, peHeaderOffset) == 0x3C);
static_assert(sizeof(FileHeader) == 20);
static_assert(sizeof(DataDirectory) == 8);
static_assert(sizeof(OptionalHeader32) == 96 && offsetof(OptionalHeader32, imageBase) == 28);
static_assert(offsetof(OptionalHeader32, sizeOfImage) == 56 && offsetof(OptionalHeader32, numberOfRvaAndSizes) == 92);
static_assert(sizeof(SectionHeader) == 40 && offsetof(SectionHeader, characteristics) == 36);
static_assert(sizeof(BaseRelocationBlock) == 8);

}  // namespace vorel::emulator::pe
