// A scenario file's text made ready for the TOML reader: strict UTF-8 checked
// (an invalid byte is an error at its line and column), a leading byte-order
// mark dropped, and characters beyond ASCII kept in strings, blanked in
// comments (the reader's own test of them outside strings is not safe), and
// refused anywhere else, where TOML allows none.
#pragma once

#include <string>
#include <string_view>

namespace vorel::sim {

// Raises a ScenarioError naming `source`, the line and the column.
std::string PrepareScenarioText(std::string_view text, const std::string& source);

}  // namespace vorel::sim
