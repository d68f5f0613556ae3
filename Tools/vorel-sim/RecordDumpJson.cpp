/*
 * Extracts record bytes from parsed JSON, along with the pointer that names each one.
 * ReadJsonRecords parses the text, picks the document's shape by its top-level key, and has
 * TakeRecords append each list to one vector, so records of successive reports follow in document
 * order. HexBytes decodes the strings. It checks hex and JSON structure only; whether the bytes
 * form a valid record is for JsonRecords in RecordDump.cpp to decide.
 */
#include "Tools/vorel-sim/RecordDumpJson.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Tools/vorel-sim/HexDigit.h"
#include "Tools/vorel-sim/RecordDump.h"

namespace vorel::sim {

namespace {

using Json = nlohmann::json;

// "LINE:COLUMN" of the byte at `position` (from 1, as the JSON reader counts).
std::string LineAndColumn(std::string_view text, std::size_t position) {
  const std::size_t before = std::min(position == 0 ? 0 : position - 1, text.size());
  const std::string_view read = text.substr(0, before);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
  const std::size_t lineStart = read.rfind('\n') == std::string_view::npos ? 0 : read.rfind('\n') + 1;
  return fmt::format("{}:{}", line, before - lineStart + 1);
}

// Stricter than plain hex: blanks between digits are refused.
std::vector<std::uint8_t> HexBytes(const Json& value, const std::string& where) {
  if (!value.is_string()) {
    throw DumpError(fmt::format("{}: \"bytes\" is not a string of hex digit pairs", where));
  }
  const std::string& hex = value.get_ref<const std::string&>();
  std::vector<std::uint8_t> bytes;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    const int high = HexDigitValue(hex[at]);
    // An odd length leaves the last digit without a partner: "bf0" fails at character 4, just past
    // its end.
    const int low = at + 1 < hex.size() ? HexDigitValue(hex[at + 1]) : -1;
    if (high < 0 || low < 0) {
      throw DumpError(fmt::format("{}: \"bytes\" is not a string of hex digit pairs (at its character {})", where,
                                  high < 0 ? at + 1 : at + 2));
    }
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

void TakeRecords(const Json& list, const std::string& pointer, const std::string& source,
                 std::vector<JsonRecordBytes>& records) {
  if (!list.is_array()) {
    throw DumpError(fmt::format("{}:{}: not a list of records", source, pointer));
  }
  for (std::size_t index = 0; index < list.size(); index++) {
    const std::string place = fmt::format("{}/{}", pointer, index);
    const Json& record = list[index];
    // This must precede record["bytes"]: on a const Json, operator[] with an absent key is
    // undefined behaviour, not an exception.
    if (!record.is_object() || !record.contains("bytes")) {
      throw DumpError(fmt::format("{}:{}: a record without \"bytes\"", source, place));
    }
    records.push_back({place, HexBytes(record["bytes"], fmt::format("{}:{}/bytes", source, place))});
  }
}

}  // namespace

std::vector<JsonRecordBytes> ReadJsonRecords(std::string_view text, const std::string& source) {
  Json document;
  try {
    document = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& error) {
    throw DumpError(fmt::format("{}:{}: not valid JSON: {}", source, LineAndColumn(text, error.byte), error.what()));
  } catch (const Json::exception& error) {
    // A number too large for a double, which the reader says without its place.
    throw DumpError(fmt::format("{}: not valid JSON: {}", source, error.what()));
  }
  std::vector<JsonRecordBytes> records;
  // "reports" wins when a document has both keys; its top-level "records" is then not read.
  if (document.is_object() && document.contains("reports")) {
    const Json& reports = document["reports"];
    if (!reports.is_array()) {
      throw DumpError(fmt::format("{}:/reports: not a list of reports", source));
    }
    for (std::size_t index = 0; index < reports.size(); index++) {
      const std::string pointer = fmt::format("/reports/{}/records", index);
      if (!reports[index].is_object() || !reports[index].contains("records")) {
        throw DumpError(fmt::format("{}:/reports/{}: a report without \"records\"", source, index));
      }
      TakeRecords(reports[index]["records"], pointer, source, records);
    }
    return records;
  }
  if (document.is_object() && document.contains("records")) {
    TakeRecords(document["records"], "/records", source, records);
    return records;
  }
  throw DumpError(fmt::format("{}:1:1: a JSON document without records: neither a run's (\"reports\") nor "
                              "decode's (\"records\")",
                              source));
}

}  // namespace vorel::sim
