// The sections of a PE32 image by their full names, as a debugger sees them:
// lld-link stores names longer than eight bytes ("/4") in the COFF string table,
// which the loader never reads. Also the debug directory, the one part of the
// headers that a debug link lays into the image's data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::emulator {

struct NamedSection {
  std::string name;
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::span<const std::uint8_t> bytes;  // the raw data, at most virtualSize bytes
};

struct RvaRange {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

class DebugImage {
 public:
  // `name` is used in error messages (ImageLoadError).
  static DebugImage Parse(std::string name, std::vector<std::uint8_t> file);
  static DebugImage FromFile(const std::filesystem::path& path);

  DebugImage(const DebugImage&) = delete;
  DebugImage& operator=(const DebugImage&) = delete;
  DebugImage(DebugImage&&) = default;
  DebugImage& operator=(DebugImage&&) = default;

  const std::string& Name() const { return name_; }
  std::uint32_t PreferredBase() const { return preferredBase_; }
  const std::vector<NamedSection>& Sections() const { return sections_; }
  const NamedSection* Find(std::string_view name) const;
  RvaRange DebugDirectory() const { return debugDirectory_; }

 private:
  DebugImage() = default;
  void ParseHeaders();

  std::string name_;
  std::vector<std::uint8_t> file_;
  std::uint32_t preferredBase_ = 0;
  std::vector<NamedSection> sections_;
  RvaRange debugDirectory_;
};

// Where the code or data of `debug` differ from those of `shipped`, as a
// debugger would be misled by it ("section .text differs at RVA 0x1234"); nullopt
// when every section of `shipped` holds the same bytes at the same RVAs in
// `debug`, apart from the debug directory, which a debug link lays at the end
// of its section.
std::optional<std::string> DifferenceFromShipped(const DebugImage& shipped, const DebugImage& debug);

}  // namespace vorel::emulator
