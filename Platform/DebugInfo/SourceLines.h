// Which source line each address of an image's code belongs to, read by
// libdwarf from the DWARF line tables (.debug_line, versions 2 to 4) of its
// debug image's units. File names are as the build recorded them:
// repository-relative.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/DebugInfo/DebugImage.h"

namespace vorel::emulator {

struct SourceLine {
  std::string file;
  std::uint32_t line = 0;

  // "Universal/VorelEventWorker/Pei/VorelEventRecord.cpp:168"
  std::string Describe() const { return file + ":" + std::to_string(line); }
  bool operator==(const SourceLine&) const = default;
};

// The addresses [begin, end) whose code comes from one line. A line that shares
// its address with the next has an empty range (begin == end).
struct LineRange {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t fileIndex = 0;  // into Files()
  std::uint32_t line = 0;
};

class SourceLines {
 public:
  // Reads the line table of every unit in .debug_info from `sections` (by their
  // full names); a malformed one is an EmulatorError that names `source`, the
  // table's offset in .debug_line and what is wrong. Empty without DWARF.
  static SourceLines Parse(std::span<const NamedSection> sections, const std::string& source);
  // The table of a debug image; empty when the image has no DWARF.
  static SourceLines FromImage(const DebugImage& image);

  const std::vector<std::string>& Files() const { return files_; }
  // Sorted by address, in table order at one address; ranges of line 0 (code
  // of no line) are left out.
  const std::vector<LineRange>& Ranges() const { return ranges_; }
  bool Empty() const { return ranges_.empty(); }

  // Moves every address by `base` minus the image's link-time base.
  SourceLines RebasedTo(std::uint32_t linkBase, std::uint32_t base) const;
  std::optional<SourceLine> At(std::uint32_t address) const;

 private:
  std::uint32_t FileIndex(const std::string& path);

  std::vector<std::string> files_;
  std::vector<LineRange> ranges_;
};

}  // namespace vorel::emulator
