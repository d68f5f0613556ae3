// Event records written down, read back: in every form vorel-sim writes them and
// as an engineer copies them from a board.
//   - plain hex: one record per line, or one concatenated log whose records
//     follow each other, each as long as its tag and its header's Length; blanks
//     between digits are allowed, and a '#' starts a comment to the end of the line;
//   - a text dump: the rows of a record's "bytes" block, each with its offset
//     column ("0010  03 0e 09 ..."), as a run or `decode` prints them; every other
//     line (headings, fields, messages) is passed over, so a whole run's text reads;
//   - JSON: a run's document (every reports[].records[].bytes) or decode's own
//     ({"records": [...]}).
// Every message and every record names where it comes from in one style,
// SOURCE:LINE:COLUMN, or SOURCE:POINTER (RFC 6901) in a JSON document.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::sim {

// How plain hex is cut into records; the other forms carry their own bounds.
enum class DumpLayout { kOnePerLine, kConcatenated };

enum class DumpForm { kPlainHex, kTextDump, kJson };

struct DumpedRecord {
  // Where its first byte is written: "argument 2:1:1", "dump.txt:14:7",
  // "run.json:/reports/1/records/0".
  std::string source;
  // Its line, from 1; none in a JSON document.
  std::optional<std::size_t> line;
  // Of its first byte among the bytes of the records read before it.
  std::size_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// What is wrong with a dump, naming the place and, where there is one, the record
// and its offset.
class DumpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The form of `text`: JSON when it opens with '{', a text dump when a line is a
// row at offset 0000 ("0000  bf 01 ...") or a run's summary line (a run that
// logged nothing), plain hex otherwise.
DumpForm FormOf(std::string_view text);

// Every record of `text`, checked: even hex digits, a header whose Length the
// bytes hold and nothing past it, the header's marker (a record of its tag alone
// is taken too, except inside a concatenated log). `source` names the input in
// messages ("standard input", a file name, "argument 2").
std::vector<DumpedRecord> ReadRecordDump(std::string_view text, DumpLayout layout, const std::string& source);

}  // namespace vorel::sim
