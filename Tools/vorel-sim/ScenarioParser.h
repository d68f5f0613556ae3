// Reads a scenario file (TOML, docs/scenario-format.md) into a Scenario. Any
// problem, from an unreadable file to a value out of range, is a ScenarioError;
// a scenario that parses is complete and nothing of it is left to check later.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Tools/vorel-sim/Scenario.h"

namespace vorel::sim {

// `source` names the text in errors and in the scenario's `source`.
Scenario ParseScenario(std::string_view text, const std::string& source);
Scenario LoadScenario(const std::filesystem::path& path);

// "01 02 ff" or "0102ff": pairs of hex digits, blanks allowed between bytes.
// Empty when the text is not such a list.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

}  // namespace vorel::sim
