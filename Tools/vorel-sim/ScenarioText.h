// A scenario file's text made ready for the TOML reader: strict UTF-8 checked
// (an invalid byte is an error at its line and column), a leading byte-order
// mark dropped, and nothing but ASCII left, because the reader's own tests of
// characters beyond it are not safe: such a character becomes an escape in a
// string (a literal string becomes the basic string of the same value), a blank
// in a comment, and is refused anywhere else, where TOML allows none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Tools/vorel-sim/ScenarioError.h"
#include "Tools/vorel-sim/Toml.h"

namespace vorel::sim {

class PreparedScenarioText {
 public:
  const std::string& Text() const { return text_; }
  // The column of the file that a column of the prepared text on `line` stands for.
  std::uint32_t OriginalColumn(std::uint32_t line, std::uint32_t column) const;

 private:
  friend PreparedScenarioText PrepareScenarioText(std::string_view text, const std::string& source);

  // Where a line's prepared text grew: from this prepared column on, the
  // original is `shift` columns to the left; inside an escape, its character.
  struct Growth {
    std::uint32_t preparedColumn;  // the escape's first column
    std::uint32_t length;          // its prepared columns
    std::uint32_t shift;           // the whole line's growth up to and including it
  };

  std::string text_;
  std::map<std::uint32_t, std::vector<Growth>> growths_;  // by line
};

// Raises a ScenarioError naming `source`, the line and the column.
PreparedScenarioText PrepareScenarioText(std::string_view text, const std::string& source);

// A TOML file's document, read from its prepared text: the one way every TOML
// file of the tools (scenarios, board files) reaches the TOML reader.
class TomlDocument {
 public:
  const toml::table& Table() const { return table_; }
  // The same error with its column moved from the prepared text to the file's.
  ScenarioError Placed(const ScenarioError& error) const;

 private:
  friend TomlDocument ParseTomlText(std::string_view text, const std::string& source);

  PreparedScenarioText prepared_;
  toml::table table_;
};

// A text that is not valid TOML is a ScenarioError at the file's line and column.
TomlDocument ParseTomlText(std::string_view text, const std::string& source);

// The whole of a file that should be a `kind` ("scenario file") of at most
// `maximumBytes`; a folder, another special file, a larger or unreadable one
// is a ScenarioError naming the file.
std::string ReadTomlFileText(const std::filesystem::path& path, std::string_view kind, std::uintmax_t maximumBytes);

}  // namespace vorel::sim
