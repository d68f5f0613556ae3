/*
 * Turns hex dumps into event records and prints them decoded, as text or JSON. RunDecode loads the
 * optional board, collects the records through ReadRequested and then prints what WriteDecoded
 * returns, so an input that fails to read leaves no partial output. ReadInput appends the records
 * of one input to a shared list, which keeps several arguments in the order given. A DumpError
 * thrown while reading ends in RunDecode as a message and the bad-input status.
 */
#include "Tools/vorel-sim/DecodeCommand.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Tools/vorel-sim/BoardMatch.h"
#include "Tools/vorel-sim/CommandLine.h"
#include "Tools/vorel-sim/JsonReport.h"
#include "Tools/vorel-sim/RecordDump.h"
#include "Tools/vorel-sim/RecordText.h"
#include "Tools/vorel-sim/ScenarioError.h"
#include "Tools/vorel-sim/TextStyle.h"

namespace vorel::sim {

namespace {

constexpr const char* kStandardInput = "-";
// A dump larger than this is not a log of one board.
constexpr std::size_t kMaximumDumpBytes = 64 * 1024 * 1024;

// The text of the dump, and what errors call it.
struct DumpText {
  std::string text;
  std::string source;
};

DumpText ReadDumpFile(const std::string& path) {
  if (path == kStandardInput) {
    std::ostringstream text;
    text << std::cin.rdbuf();
    return {text.str(), "standard input"};
  }
  std::error_code error;
  // On Linux a folder can be opened as a stream and fails only when read, so it is told apart
  // first to give a clear message. A path that does not exist passes this test and is reported by
  // the open below.
  if (std::filesystem::is_directory(path, error)) {
    throw DumpError(path + ": is a folder, not a file of records");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw DumpError(path + ": cannot be read: " + std::strerror(errno));
  }
  std::ostringstream text;
  text << file.rdbuf();
  // A file of exactly 67108864 bytes is accepted; one byte more gets the same message as a failed
  // read.
  if (file.bad() || text.str().size() > kMaximumDumpBytes) {
    throw DumpError(path + ": cannot be read whole (at most " + std::to_string(kMaximumDumpBytes) + " bytes)");
  }
  return {text.str(), path};
}

// The records read, and whether one of the inputs is the tool's own output (a
// run's text or a JSON document), which may rightly hold none.
struct ReadRecords {
  std::vector<DumpedRecord> records;
  bool toolOutput = false;
};

void ReadInput(std::string_view text, DumpLayout layout, const std::string& source, ReadRecords& read) {
  // Once set this stays set, so a single tool output among several arguments is enough.
  read.toolOutput = read.toolOutput || FormOf(text) != DumpForm::kPlainHex;
  for (DumpedRecord& record : ReadRecordDump(text, layout, source)) {
    read.records.push_back(std::move(record));
  }
}

ReadRecords ReadRequested(const DecodeRequest& request) {
  const DumpLayout layout = request.concatenated ? DumpLayout::kConcatenated : DumpLayout::kOnePerLine;
  if (request.file && !request.arguments.empty()) {
    throw DumpError("records come from the arguments or from --file, not both");
  }
  ReadRecords read;
  if (!request.arguments.empty()) {
    // Each argument is a record of its own (or, concatenated, a log of its own).
    for (std::size_t index = 0; index < request.arguments.size(); index++) {
      const std::string& text = request.arguments[index];
      // Plain hex is one record per argument; a dump or a document holds its own records.
      const std::size_t lineBreak = text.find('\n');
      // The search result counts from 0 and the message from 1: with 'AABB' before the break, the
      // first argument is reported as 'argument 1:1:5'. The line is 1 because this is the first
      // break in the text.
      if (layout == DumpLayout::kOnePerLine && lineBreak != std::string::npos && FormOf(text) == DumpForm::kPlainHex) {
        throw DumpError(fmt::format("argument {}:1:{}: a line break: plain hex is one record per argument", index + 1,
                                    lineBreak + 1));
      }
      ReadInput(text, layout, fmt::format("argument {}", index + 1), read);
    }
    return read;
  }
  // With neither arguments nor --file, the fallback '-' makes ReadDumpFile read standard input, so
  // both cases share this path.
  const DumpText dump = ReadDumpFile(request.file.value_or(kStandardInput));
  ReadInput(dump.text, layout, dump.source, read);
  return read;
}

}  // namespace

std::string WriteDecoded(const std::vector<DumpedRecord>& records, bool json, const ChosenBoard* board) {
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DumpedRecord& record : records) {
      list.push_back({{"source", record.source},
                      {"line", record.line ? nlohmann::ordered_json(*record.line) : nlohmann::ordered_json(nullptr)},
                      {"offset", record.offset},
                      {"size", record.bytes.size()},
                      {"bytes", LowercaseHex(record.bytes)},
                      {"decoded", DecodedRecord(record.bytes)}});
      // Without a board the key is left out altogether, not set to null. With a board it is
      // present even when no row matched, its row then being null.
      if (board != nullptr) {
        list.back()["board"] = MatchJson(MatchRecord(record.bytes, *board), *board);
      }
    }
    return DumpJson({{"records", list}});
  }
  std::string text;
  const TextOut out(text);
  // The style follows standard output, where RunDecode prints the returned string.
  const TextStyle style = StyleFor(STDOUT_FILENO);
  for (std::size_t index = 0; index < records.size(); index++) {
    const DumpedRecord& record = records[index];
    // The blank line goes between records, never before the first. The closing count is set off in
    // the same way, and stands alone when there are no records.
    fmt::format_to(out, "{}", index == 0 ? "" : "\n");
    WriteRecordText(out,
                    fmt::format("record {}: {} at offset 0x{:X} ({})", index + 1,
                                Counted(record.bytes.size(), "byte"), record.offset, record.source),
                    record.bytes, style);
    if (board != nullptr) {
      fmt::format_to(out, "  {}\n", MatchText(MatchRecord(record.bytes, *board), record.bytes, *board));
    }
  }
  fmt::format_to(out, "{}{}\n", records.empty() ? "" : "\n",
                 style.Paint(Tone::kHeading, Counted(records.size(), "record") + " decoded"));
  return text;
}

int RunDecode(const DecodeRequest& request, const std::string& program) {
  // Loaded before the input is read, so a wrong board name fails at once even when the records
  // would come from standard input.
  std::optional<ChosenBoard> board;
  if (request.board) {
    try {
      board = LoadBoard(*request.board);
    } catch (const ScenarioError& error) {
      std::cerr << program << ": " << error.what() << "\n";
      return kExitBadInput;
    }
  }
  ReadRecords read;
  try {
    read = ReadRequested(request);
  } catch (const DumpError& error) {
    std::cerr << program << ": " << error.what() << "\n";
    return kExitBadInput;
  }
  // An empty plain-hex input ends here with the bad-input status. A tool output without records
  // goes on and prints its closing count or, as JSON, an empty list.
  if (read.records.empty() && !read.toolOutput) {
    std::cerr << program << ": no record in the input\n";
    return kExitBadInput;
  }
  // WriteDecoded takes a pointer in which null means no board; the board it points to lives in
  // this function until the text is written.
  std::cout << WriteDecoded(read.records, request.json, board ? &*board : nullptr);
  return kExitSuccess;
}

}  // namespace vorel::sim
