// The JSON document of a run (docs/json-output.md): stable keys in a fixed order,
// integers as numbers, byte strings as lowercase hex without spaces.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Tools/vorel-sim/SimulationResult.h"

namespace vorel::sim {

nlohmann::ordered_json ToJson(const SimulationResult& result);

// The document, indented, with a final newline.
std::string WriteJson(const SimulationResult& result);

std::string LowercaseHex(const std::vector<std::uint8_t>& bytes);

}  // namespace vorel::sim
