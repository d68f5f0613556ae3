// What is wrong with a scenario file, and where: the file, the line and column
// (0 when the file could not be read at all) and the key at fault.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorel::sim {

class ScenarioError : public std::runtime_error {
 public:
  ScenarioError(std::string file, std::uint32_t line, std::uint32_t column, std::string key, const std::string& problem)
      : std::runtime_error(Compose(file, line, column, key, problem)),
        file_(std::move(file)),
        line_(line),
        column_(column),
        key_(std::move(key)),
        problem_(problem) {}

  const std::string& File() const { return file_; }
  std::uint32_t Line() const { return line_; }
  std::uint32_t Column() const { return column_; }
  // The dotted path of the key at fault ("clock.format", "report[2].size"), or
  // empty for a problem of the file as a whole.
  const std::string& Key() const { return key_; }
  // What is wrong, without the place.
  const std::string& Problem() const { return problem_; }

 private:
  static std::string Compose(const std::string& file, std::uint32_t line, std::uint32_t column, const std::string& key,
                             const std::string& problem) {
    std::string text = file;
    if (line != 0) {
      text += ":" + std::to_string(line) + ":" + std::to_string(column);
    }
    text += ": ";
    if (!key.empty()) {
      text += "key '" + key + "': ";
    }
    return text + problem;
  }

  std::string file_;
  std::uint32_t line_;
  std::uint32_t column_;
  std::string key_;
  std::string problem_;
};

}  // namespace vorel::sim
