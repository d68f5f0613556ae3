// `vorel-sim decode`: event records from a dump, in hex, printed decoded as a
// run prints them, or as JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Tools/vorel-sim/BoardChoice.h"
#include "Tools/vorel-sim/RecordDump.h"

namespace vorel::sim {

struct DecodeRequest {
  bool chosen = false;
  // Records in hex, one per argument.
  std::vector<std::string> arguments;
  // A file of records in hex; "-" for standard input.
  std::optional<std::string> file;
  bool concatenated = false;
  bool json = false;
  // The board whose file names the records' events (Boards/<board>/board.toml).
  std::optional<std::string> board;
};

// Prints the records, or says what is wrong with them; the exit status.
int RunDecode(const DecodeRequest& request, const std::string& program);

// The output for records already read: text or a JSON document; with a board,
// each record's row and names too.
std::string WriteDecoded(const std::vector<DumpedRecord>& records, bool json, const ChosenBoard* board = nullptr);

}  // namespace vorel::sim
