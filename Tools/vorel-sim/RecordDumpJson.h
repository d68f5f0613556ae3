// The records of a JSON document vorel-sim wrote: a run's (every
// reports[].records[]) or decode's ({"records": [...]}), each with its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::sim {

struct JsonRecordBytes {
  // The record's JSON pointer, "/reports/1/records/0".
  std::string pointer;
  std::vector<std::uint8_t> bytes;
};

// Throws DumpError (SOURCE:LINE:COLUMN for a syntax error, SOURCE:POINTER for a
// value) when the text is not such a document.
std::vector<JsonRecordBytes> ReadJsonRecords(std::string_view text, const std::string& source);

}  // namespace vorel::sim
