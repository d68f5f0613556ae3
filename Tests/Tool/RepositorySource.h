// The repository's own sources, as tests that check source lines read them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vorel::sim::test {

// The number of the first line of `file` (repository-relative) holding `text`.
inline int LineOf(const std::string& file, const std::string& text) {
  std::ifstream source(std::filesystem::path(VOREL_SOURCE_ROOT) / file);
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.find(text) != std::string::npos) {
      return number;
    }
  }
  ADD_FAILURE() << "no line of " << file << " holds " << text;
  return 0;
}

}  // namespace vorel::sim::test
