/*
 * Builds PI firmware files in memory, from the inside out. The section helpers produce typed
 * bodies, WriteSection puts a sized header before each, and WriteFirmwareFile joins the sections,
 * pads between them and adds the file header with its checksums. Input that the format cannot
 * express ends in a FirmwareWriteError. DataAlignmentOf goes the other way and reads the alignment
 * back from a written file's attributes.
 */
#include "Tools/vorel-ffs/FirmwareFileWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Tools/vorel-ffs/WriteError.h"

namespace vorel::ffs {

namespace pi = emulator::pi;

namespace {

// Rounds up to the next multiple: 30 with alignment 4 gives 33 / 4 * 4 = 32, and 32 stays 32. The
// alignment must not be zero.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The bytes of a header or field followed by `rest`.
template <typename T>
Bytes Concatenate(const T& value, const Bytes& rest = {}) {
  // The value is copied as it lies in memory, so its layout and the host's byte order become the
  // file's.
  Bytes bytes(sizeof value + rest.size());
  std::memcpy(bytes.data(), &value, sizeof value);
  std::copy(rest.begin(), rest.end(), bytes.begin() + sizeof value);
  return bytes;
}

// A 24-bit size of all ones announces an extended size, which this writer never uses.
void CheckSize24(std::size_t size, const std::string& what) {
  if (size >= pi::kMaximumSize24) {
    throw FirmwareWriteError(what + " of " + std::to_string(size) + " bytes does not fit a 24-bit size");
  }
}

}  // namespace

Bytes DependencyExpression(const Dependency& dependency) {
  Bytes expression;
  if (std::holds_alternative<DependsOnNothing>(dependency)) {
    expression.push_back(pi::kDependencyTrue);
  } else {
    const auto& guids = std::get<std::vector<pi::Guid>>(dependency);
    if (guids.empty()) {
      throw FirmwareWriteError("a dependency on PPIs names at least one");
    }
    for (std::size_t index = 0; index < guids.size(); index++) {
      expression.push_back(pi::kDependencyPush);
      const Bytes guid = Concatenate(guids[index]);
      expression.insert(expression.end(), guid.begin(), guid.end());
      // The expression is postfix, so an AND follows every operand but the first: A, B and C
      // become PUSH A, PUSH B, AND, PUSH C, AND, END. The evaluation stack never holds more than
      // two values.
      if (index > 0) {
        expression.push_back(pi::kDependencyAnd);
      }
    }
  }
  expression.push_back(pi::kDependencyEnd);
  return expression;
}

Bytes Ucs2(const std::string& text) {
  Bytes bytes;
  for (const char character : text) {
    const auto code = static_cast<unsigned char>(character);
    // A zero inside the text would end the string early for a reader, so it is refused along with
    // non-ASCII bytes. "AB" becomes 41 00 42 00 00 00.
    if (code == 0 || code > 0x7F) {
      throw FirmwareWriteError("'" + text + "' is not plain ASCII text");
    }
    bytes.push_back(code);
    bytes.push_back(0);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

Section DependencySection(const Dependency& dependency) { return {pi::kSectionPeiDependency, DependencyExpression(dependency)}; }

Section UserInterfaceSection(const std::string& name) {
  if (name.empty()) {
    throw FirmwareWriteError("the user-interface name is empty");
  }
  return {pi::kSectionUserInterface, Ucs2(name)};
}

Section VersionSection(std::uint16_t buildNumber, const std::string& version) {
  return {pi::kSectionVersion, Concatenate(buildNumber, Ucs2(version))};
}

Bytes WriteSection(const Section& section) {
  // The stated size covers header and body but not the padding before the next section: a 6-byte
  // body gives 10.
  const std::size_t size = sizeof(pi::SectionHeader) + section.body.size();
  CheckSize24(size, "a section");
  pi::SectionHeader header{};
  pi::WriteSize24(header.size, static_cast<std::uint32_t>(size));
  header.type = section.type;
  return Concatenate(header, section.body);
}

Bytes WriteFirmwareFile(const FirmwareFile& file) {
  // The position in this table is the code stored in the attributes, so 1 is stored as 0, 16 as 1
  // and 128 as 2. DataAlignmentOf indexes the same table.
  const auto* alignment = std::find(std::begin(pi::kFileDataAlignments), std::end(pi::kFileDataAlignments),
                                    file.dataAlignment);
  if (alignment == std::end(pi::kFileDataAlignments)) {
    throw FirmwareWriteError("a file data alignment of " + std::to_string(file.dataAlignment) +
                             " bytes is not one the file attributes can state");
  }
  Bytes data;
  for (const Section& section : file.sections) {
    // Sections start on 4-byte boundaries of the file, which the header's 24 bytes keep.
    data.resize(AlignUp(static_cast<std::uint32_t>(data.size()), pi::kSectionAlignment), 0);
    const Bytes written = WriteSection(section);
    data.insert(data.end(), written.begin(), written.end());
  }
  // Padding goes before a section, never after the last one. Sections of 10 and 7 bytes make 12 +
  // 7 = 19 bytes of data and a 43-byte file.
  const std::size_t size = sizeof(pi::FileHeader) + data.size();
  CheckSize24(size, "a file");

  pi::FileHeader header{};
  header.name = file.name;
  header.type = file.type;
  header.attributes = static_cast<std::uint8_t>(
      pi::kFileAttributeChecksum |
      (std::distance(std::begin(pi::kFileDataAlignments), alignment) << pi::kFileAttributeDataAlignmentShift));
  pi::WriteSize24(header.size, static_cast<std::uint32_t>(size));
  // Name, type, attributes and size must be set by now because the sum covers them. PI takes the
  // data checksum and the state as zero in this sum, which they still are here.
  header.headerChecksum = static_cast<std::uint8_t>(-pi::FileHeaderSum(header));
  header.dataChecksum = static_cast<std::uint8_t>(-pi::Sum8(data));
  header.state = pi::kFileStateValidErased1;

  return Concatenate(header, data);
}

std::uint32_t DataAlignmentOf(const Bytes& writtenFile) {
  // A buffer that ends before the attributes byte makes at() throw std::out_of_range.
  const std::uint8_t attributes = writtenFile.at(offsetof(pi::FileHeader, attributes));
  return pi::kFileDataAlignments[(attributes & pi::kFileAttributeDataAlignmentMask) >>
                                 pi::kFileAttributeDataAlignmentShift];
}

}  // namespace vorel::ffs
