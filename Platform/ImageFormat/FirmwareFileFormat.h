// The PI firmware structures a firmware volume is made of, as the PI standard
// lays them out (little-endian, byte-packed): the volume header with its block
// map, the firmware file header, the section headers, the dependency-expression
// opcodes and the terse (TE) image header. The writer in Tools/vorel-ffs and the
// emulator's loader share them, and the checksum rules that go with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorel::emulator::pi {

#pragma pack(push, 1)

// A GUID in its binary form: three little-endian fields, then eight bytes.
struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend bool operator==(const Guid&, const Guid&) = default;
};

struct VolumeHeader {
  std::uint8_t zeroVector[16];
  Guid fileSystemGuid;
  std::uint64_t volumeLength;
  std::uint32_t signature;
  std::uint32_t attributes;
  std::uint16_t headerLength;
  std::uint16_t checksum;
  std::uint16_t extendedHeaderOffset;
  std::uint8_t reserved;
  std::uint8_t revision;
};

struct BlockMapEntry {
  std::uint32_t blockCount;
  std::uint32_t blockLength;
};

struct FileHeader {
  Guid name;
  std::uint8_t headerChecksum;
  std::uint8_t dataChecksum;
  std::uint8_t type;
  std::uint8_t attributes;
  std::uint8_t size[3];
  std::uint8_t state;
};

struct SectionHeader {
  std::uint8_t size[3];
  std::uint8_t type;
};

// A GUID-defined section's header: the common header, then the GUID that names
// how its data are encoded, where they start and whether they must be decoded.
struct GuidDefinedSectionHeader {
  SectionHeader common;
  Guid definition;
  std::uint16_t dataOffset;
  std::uint16_t attributes;
};

// The extended volume header that extendedHeaderOffset points to.
struct VolumeExtendedHeader {
  Guid volumeName;
  std::uint32_t size;
};

struct TeHeader {
  std::uint16_t signature;
  std::uint16_t machine;
  std::uint8_t numberOfSections;
  std::uint8_t subsystem;
  std::uint16_t strippedSize;
  std::uint32_t addressOfEntryPoint;
  std::uint32_t baseOfCode;
  std::uint64_t imageBase;
  std::uint32_t relocationDirectoryRva;
  std::uint32_t relocationDirectorySize;
  std::uint32_t debugDirectoryRva;
  std::uint32_t debugDirectorySize;
};

#pragma pack(pop)

static_assert(sizeof(Guid) == 16 && offsetof(Guid, data4) == 8);
static_assert(sizeof(VolumeHeader) == 0x38 && offsetof(VolumeHeader, fileSystemGuid) == 0x10);
static_assert(offsetof(VolumeHeader, volumeLength) == 0x20 && offsetof(VolumeHeader, signature) == 0x28);
static_assert(offsetof(VolumeHeader, attributes) == 0x2C && offsetof(VolumeHeader, headerLength) == 0x30);
static_assert(offsetof(VolumeHeader, checksum) == 0x32 && offsetof(VolumeHeader, revision) == 0x37);
static_assert(sizeof(BlockMapEntry) == 8);
static_assert(sizeof(FileHeader) == 24 && offsetof(FileHeader, headerChecksum) == 16);
static_assert(offsetof(FileHeader, type) == 18 && offsetof(FileHeader, size) == 20 && offsetof(FileHeader, state) == 23);
static_assert(sizeof(SectionHeader) == 4);
static_assert(sizeof(GuidDefinedSectionHeader) == 24 && offsetof(GuidDefinedSectionHeader, dataOffset) == 20);
static_assert(sizeof(VolumeExtendedHeader) == 20);
static_assert(sizeof(TeHeader) == 40 && offsetof(TeHeader, strippedSize) == 6);
static_assert(offsetof(TeHeader, addressOfEntryPoint) == 8 && offsetof(TeHeader, imageBase) == 16);
static_assert(offsetof(TeHeader, relocationDirectoryRva) == 24 && offsetof(TeHeader, debugDirectoryRva) == 32);

// {8C8CE578-8A3D-4F1C-9935-896185C32DD3}: the volume holds FFS2 files.
inline constexpr Guid kFirmwareFileSystem2Guid = {
    0x8C8CE578, 0x8A3D, 0x4F1C, {0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3}};

inline constexpr std::uint32_t kVolumeSignature = 0x4856465F;  // "_FVH"
inline constexpr std::uint8_t kVolumeRevision = 2;

// Volume attributes (the second form of the attribute word).
inline constexpr std::uint32_t kVolumeReadEnabledCapability = 0x00000002;
inline constexpr std::uint32_t kVolumeReadStatus = 0x00000004;
inline constexpr std::uint32_t kVolumeWriteEnabledCapability = 0x00000010;
inline constexpr std::uint32_t kVolumeWriteStatus = 0x00000020;
inline constexpr std::uint32_t kVolumeStickyWrite = 0x00000200;
inline constexpr std::uint32_t kVolumeMemoryMapped = 0x00000400;
inline constexpr std::uint32_t kVolumeErasePolarity = 0x00000800;
// Bits 16 to 20: the volume's alignment as a power of two.
inline constexpr std::uint32_t kVolumeAlignmentShift = 16;

// Files lie on 8-byte boundaries from the start of the volume.
inline constexpr std::uint32_t kFileAlignment = 8;
// Sections lie on 4-byte boundaries from the start of the file.
inline constexpr std::uint32_t kSectionAlignment = 4;
// A 24-bit size field holds at most this.
inline constexpr std::uint32_t kMaximumSize24 = 0x00FFFFFF;

// File types.
inline constexpr std::uint8_t kFileTypePeiCore = 0x04;
inline constexpr std::uint8_t kFileTypePeim = 0x06;
inline constexpr std::uint8_t kFileTypeVolumeImage = 0x0B;
inline constexpr std::uint8_t kFileTypePad = 0xF0;

// File attributes.
inline constexpr std::uint8_t kFileAttributeDataAlignmentShift = 3;
inline constexpr std::uint8_t kFileAttributeDataAlignmentMask = 0x38;
inline constexpr std::uint8_t kFileAttributeChecksum = 0x40;
// Data alignments the three attribute bits select, in bytes.
inline constexpr std::uint32_t kFileDataAlignments[8] = {1, 16, 128, 512, 1024, 4096, 32768, 65536};

// The data checksum of a file without kFileAttributeChecksum.
inline constexpr std::uint8_t kFixedDataChecksum = 0xAA;

// File state bits, as set with erase polarity 0; with erase polarity 1 the
// state byte holds their complement.
inline constexpr std::uint8_t kFileStateHeaderConstruction = 0x01;
inline constexpr std::uint8_t kFileStateHeaderValid = 0x02;
inline constexpr std::uint8_t kFileStateDataValid = 0x04;
inline constexpr std::uint8_t kFileStateValidFile =
    kFileStateHeaderConstruction | kFileStateHeaderValid | kFileStateDataValid;
// The state byte of a complete file in a volume whose erased bytes are 0xFF.
inline constexpr std::uint8_t kFileStateValidErased1 = static_cast<std::uint8_t>(~kFileStateValidFile);
inline constexpr std::uint8_t kErasedByte = 0xFF;

// Section types.
inline constexpr std::uint8_t kSectionGuidDefined = 0x02;
inline constexpr std::uint8_t kSectionPe32 = 0x10;
inline constexpr std::uint8_t kSectionTe = 0x12;
inline constexpr std::uint8_t kSectionVersion = 0x14;
inline constexpr std::uint8_t kSectionUserInterface = 0x15;
inline constexpr std::uint8_t kSectionVolumeImage = 0x17;
inline constexpr std::uint8_t kSectionPeiDependency = 0x1B;

// {EE4E5898-3914-4259-9D6E-DC7BD79403CF}: a GUID-defined section whose data are
// an LZMA stream in the "alone" form.
inline constexpr Guid kLzmaSectionGuid = {
    0xEE4E5898, 0x3914, 0x4259, {0x9D, 0x6E, 0xDC, 0x7B, 0xD7, 0x94, 0x03, 0xCF}};

// Dependency-expression opcodes.
inline constexpr std::uint8_t kDependencyPush = 0x02;
inline constexpr std::uint8_t kDependencyAnd = 0x03;
inline constexpr std::uint8_t kDependencyTrue = 0x06;
inline constexpr std::uint8_t kDependencyEnd = 0x08;

inline constexpr std::uint16_t kTeSignature = 0x5A56;  // "VZ"

inline std::uint32_t ReadSize24(const std::uint8_t (&size)[3]) {
  return size[0] | (std::uint32_t{size[1]} << 8) | (std::uint32_t{size[2]} << 16);
}

inline void WriteSize24(std::uint8_t (&size)[3], std::uint32_t value) {
  size[0] = static_cast<std::uint8_t>(value);
  size[1] = static_cast<std::uint8_t>(value >> 8);
  size[2] = static_cast<std::uint8_t>(value >> 16);
}

// The 8-bit sum of the bytes; a checksummed range sums to zero.
inline std::uint8_t Sum8(std::span<const std::uint8_t> bytes) {
  std::uint8_t sum = 0;
  for (const std::uint8_t byte : bytes) {
    sum = static_cast<std::uint8_t>(sum + byte);
  }
  return sum;
}

// The 16-bit sum of the little-endian words of an even-sized range.
inline std::uint16_t Sum16(std::span<const std::uint8_t> bytes) {
  std::uint16_t sum = 0;
  for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
    sum = static_cast<std::uint16_t>(sum + (bytes[index] | (bytes[index + 1] << 8)));
  }
  return sum;
}

// The file header's own checksum covers the header with the data checksum and
// the state taken as zero, for both change after the header is complete.
inline std::uint8_t FileHeaderSum(FileHeader header) {
  header.dataChecksum = 0;
  header.state = 0;
  return Sum8(std::span(reinterpret_cast<const std::uint8_t*>(&header), sizeof header));
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in either case; nothing for any other text.
std::optional<Guid> ParseGuid(std::string_view text);
std::string FormatGuid(const Guid& guid);

}  // namespace vorel::emulator::pi
