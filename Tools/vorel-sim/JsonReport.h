// The JSON document of a run (docs/json-output.md): stable keys in a fixed order,
// integers as numbers, byte strings as lowercase hex without spaces.
#pragma once

#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

nlohmann::ordered_json ToJson(const SimulationResult& result);

// The document, indented, with a final newline.
std::string WriteJson(const SimulationResult& result);

std::string LowercaseHex(std::span<const std::uint8_t> bytes);

// An event record field by field: tag, header (null when the bytes stop before
// its end) and payload as hex and, where it reads as text, as text.
nlohmann::ordered_json DecodedRecord(std::span<const std::uint8_t> bytes);

// A document as the tool prints it: indented, with a final newline.
std::string DumpJson(const nlohmann::ordered_json& document);

}  // namespace vorel::sim
