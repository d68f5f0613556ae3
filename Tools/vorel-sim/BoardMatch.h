// What a board file says about a decoded event record: the row whose value the
// record carries, with the names the board gives its event, class and severity.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Tools/vorel-sim/BoardChoice.h"

namespace vorel::sim {

struct BoardMatch {
  std::optional<std::uint32_t> value;  // none for a record without a header
  std::optional<std::size_t> row;      // the slot that lists the value
  std::optional<std::string> event;
  std::optional<std::string> className;
  // The row's severity name, when the record has the row's severity (a text
  // payload of event code 3 or 4 brings its own).
  std::optional<std::string> severityName;
};

BoardMatch MatchRecord(std::span<const std::uint8_t> bytes, const ChosenBoard& board);

// "board example: row 36, event "…", class 0x2C "…", severity 0x09 "…"", or why none matched.
std::string MatchText(const BoardMatch& match, std::span<const std::uint8_t> bytes, const ChosenBoard& board);

// {"name": board, "row": N or null, "event", "class_name", "severity_name": text or null}
nlohmann::ordered_json MatchJson(const BoardMatch& match, const ChosenBoard& board);

}  // namespace vorel::sim
