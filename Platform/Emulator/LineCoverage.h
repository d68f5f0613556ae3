// Which source lines of one image a run executed, from the translated blocks
// the processor ran and the image's DWARF line table, written in the lcov
// tracefile format that genhtml renders.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Emulator/Ia32Emulator.h"
#include "Platform/DebugInfo/SourceLines.h"

namespace vorel::emulator {

struct CoverageSummary {
  std::size_t lines = 0;     // lines with code
  std::size_t executed = 0;  // of them, run at least once
};

// A function of the image by its link-map symbol, at the line of its entry.
struct FunctionCoverage {
  std::string name;
  std::uint32_t line = 0;
  std::uint64_t calls = 0;  // runs of its first instruction
};

class LineCoverage {
 public:
  // Counts every block run inside `image`, whose lines (at their link-time
  // addresses, of an image linked for `linkBase`) are `lines`. Built while the
  // emulator is set up.
  LineCoverage(Ia32Emulator& cpu, const LoadedImage& image, const SourceLines& lines, std::uint32_t linkBase);

  // Per file and line, how many times its first instruction ran.
  std::map<std::string, std::map<std::uint32_t, std::uint64_t>> LineCounts() const;
  // Per file, the functions whose entry has a line there.
  std::map<std::string, std::vector<FunctionCoverage>> Functions() const;
  // "TN:", then per file "SF:", "FN:line,name" and "FNDA:calls,name" with
  // "FNF:" and "FNH:", "DA:line,count" lines, "LF:", "LH:" and
  // "end_of_record"; file names as the line table gives them.
  std::string Lcov(const std::string& testName) const;

 private:
  std::uint64_t Executions(std::uint32_t address) const;

  const LoadedImage& image_;
  SourceLines lines_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> blocks_;  // (start, size) -> runs
};

}  // namespace vorel::emulator
