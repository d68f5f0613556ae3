/*
 * Looks up a record's status code value in a board file's event rows and words the result as a
 * line of text or a JSON object. MatchRecord fills the match in steps and stops at the first thing
 * missing, so an empty value means no header and an empty row means the board does not list the
 * value. The two writers take that match; MatchText also needs the bytes it was made from, to show
 * the class and severity numbers.
 */
#include "Tools/vorel-sim/BoardMatch.h"

#include <fmt/format.h>

#include "Platform/Rendering/EventRecordView.h"

namespace vorel::sim {

namespace {

std::string Named(std::string_view what, std::uint32_t number, int digits, const std::optional<std::string>& name) {
  // The digit count is the zero-padded width: 9 with two digits becomes 0x09.
  std::string text = fmt::format("{} 0x{:0{}X}", what, number, digits);
  return name ? text + " \"" + *name + "\"" : text;
}

nlohmann::ordered_json OrNull(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

BoardMatch MatchRecord(std::span<const std::uint8_t> bytes, const ChosenBoard& board) {
  BoardMatch match;
  const rendering::EventRecordView view = rendering::ReadEventRecord(bytes);
  if (!view.header) {
    return match;
  }
  match.value = view.header->statusCodeValue;
  const board::EventRow* row = board.file.Find(view.header->statusCodeValue);
  if (row == nullptr) {
    return match;
  }
  // The distance from the first row is the index, which holds because the row Find returns lies in
  // this same array.
  match.row = static_cast<std::size_t>(row - board.file.events.data());
  match.event = row->name;
  match.className = row->className;
  if (view.header->severity == row->severity) {
    match.severityName = row->severityName;
  }
  return match;
}

std::string MatchText(const BoardMatch& match, std::span<const std::uint8_t> bytes, const ChosenBoard& board) {
  const std::string heading = "board " + board.name + ": ";
  if (!match.value) {
    return heading + "no header, so no row to match";
  }
  if (!match.row) {
    return heading + fmt::format("no row lists 0x{:08X}", *match.value);
  }
  // A set value means the header decoded in MatchRecord, so this dereference relies on getting the
  // same bytes again.
  const rendering::EventHeaderView header = *rendering::ReadEventRecord(bytes).header;
  std::string text = heading + fmt::format("row {}", *match.row);
  if (match.event) {
    text += ", event \"" + *match.event + "\"";
  }
  return text + ", " + Named("class", header.eventClass, 2, match.className) + ", " +
         Named("severity", header.severity, 2, match.severityName);
}

nlohmann::ordered_json MatchJson(const BoardMatch& match, const ChosenBoard& board) {
  return {{"name", board.name},
          {"row", match.row ? nlohmann::ordered_json(*match.row) : nlohmann::ordered_json(nullptr)},
          {"event", OrNull(match.event)},
          {"class_name", OrNull(match.className)},
          {"severity_name", OrNull(match.severityName)}};
}

}  // namespace vorel::sim
