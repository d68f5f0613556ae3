// Event records written as hex, as an engineer copies them from a board: one
// record per line, or one concatenated log whose records follow each other, each
// as long as its tag and its header's Length. Blanks between digits are allowed,
// and a '#' starts a comment to the end of the line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::sim {

enum class DumpLayout { kOnePerLine, kConcatenated };

struct DumpedRecord {
  std::size_t line = 0;    // where its first byte is written, from 1
  std::size_t offset = 0;  // of its first byte in the dump's bytes
  std::vector<std::uint8_t> bytes;
};

// What is wrong with a dump, naming the record, its line and its offset.
class DumpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every record of `text`, checked: even hex digits, a header whose Length the
// bytes hold and nothing past it, the header's marker. `source` names the input
// in errors ("standard input", a file name, "argument 2").
std::vector<DumpedRecord> ReadRecordDump(std::string_view text, DumpLayout layout, const std::string& source);

}  // namespace vorel::sim
