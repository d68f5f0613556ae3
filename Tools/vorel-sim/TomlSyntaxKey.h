// The key a TOML syntax error stands in, where the text shows it: the table
// the line belongs to and the key before its '=', as the scenario's other
// errors name keys ("clock.year", "report[2].value").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorel::sim {

// Empty where the line holds no key before `column` (a table header, a lone
// value, a line inside a multi-line string).
std::string KeyOfSyntaxError(std::string_view text, std::uint32_t line, std::uint32_t column);

}  // namespace vorel::sim
