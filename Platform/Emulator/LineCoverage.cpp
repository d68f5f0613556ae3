#include "Platform/Emulator/LineCoverage.h"

namespace vorel::emulator {

LineCoverage::LineCoverage(Ia32Emulator& cpu, const LoadedImage& image, const SourceLines& lines,
                           std::uint32_t linkBase)
    : image_(image), lines_(lines.RebasedTo(linkBase, image.base)) {
  cpu.AddTraceHook(Ia32Emulator::TraceUnit::kBlock, [this](std::uint32_t address, std::uint32_t size) {
    if (image_.Contains(address)) {
      ++blocks_[{address, size}];
    }
  });
}

std::uint64_t LineCoverage::Executions(std::uint32_t address) const {
  // Every run of an instruction is a run of exactly one block holding it; blocks
  // may overlap, as a jump into the middle of one starts another.
  std::uint64_t runs = 0;
  for (auto block = blocks_.begin(); block != blocks_.end() && block->first.first <= address; ++block) {
    if (address - block->first.first < block->first.second) {
      runs += block->second;
    }
  }
  return runs;
}

std::map<std::string, std::map<std::uint32_t, std::uint64_t>> LineCoverage::LineCounts() const {
  std::map<std::string, std::map<std::uint32_t, std::uint64_t>> counts;
  for (const LineRange& range : lines_.Ranges()) {
    std::uint64_t& count = counts[lines_.Files()[range.fileIndex]][range.line];
    count = std::max(count, Executions(range.begin));
  }
  return counts;
}

CoverageSummary LineCoverage::Summary() const {
  CoverageSummary summary;
  for (const auto& [file, lines] : LineCounts()) {
    for (const auto& [line, count] : lines) {
      ++summary.lines;
      summary.executed += count > 0 ? 1 : 0;
    }
  }
  return summary;
}

std::string LineCoverage::Lcov(const std::string& testName) const {
  std::string text = "TN:" + testName + "\n";
  for (const auto& [file, lines] : LineCounts()) {
    std::size_t executed = 0;
    text += "SF:" + file + "\n";
    for (const auto& [line, count] : lines) {
      text += "DA:" + std::to_string(line) + "," + std::to_string(count) + "\n";
      executed += count > 0 ? 1 : 0;
    }
    text += "LF:" + std::to_string(lines.size()) + "\nLH:" + std::to_string(executed) + "\nend_of_record\n";
  }
  return text;
}

}  // namespace vorel::emulator
