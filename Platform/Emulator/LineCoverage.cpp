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

std::map<std::string, std::vector<FunctionCoverage>> LineCoverage::Functions() const {
  std::map<std::string, std::vector<FunctionCoverage>> functions;
  for (const Symbol& symbol : image_.symbols.Symbols()) {
    // Data symbols have no line; code symbols name their entry's.
    if (const auto line = lines_.At(symbol.address)) {
      functions[line->file].push_back({symbol.name, line->line, Executions(symbol.address)});
    }
  }
  return functions;
}

std::string LineCoverage::Lcov(const std::string& testName) const {
  std::string text = "TN:" + testName + "\n";
  const auto functions = Functions();
  for (const auto& [file, lines] : LineCounts()) {
    text += "SF:" + file + "\n";
    if (const auto found = functions.find(file); found != functions.end()) {
      std::size_t called = 0;
      for (const FunctionCoverage& function : found->second) {
        text += "FN:" + std::to_string(function.line) + "," + function.name + "\n";
      }
      for (const FunctionCoverage& function : found->second) {
        text += "FNDA:" + std::to_string(function.calls) + "," + function.name + "\n";
        called += function.calls > 0 ? 1 : 0;
      }
      text += "FNF:" + std::to_string(found->second.size()) + "\nFNH:" + std::to_string(called) + "\n";
    }
    std::size_t executed = 0;
    for (const auto& [line, count] : lines) {
      text += "DA:" + std::to_string(line) + "," + std::to_string(count) + "\n";
      executed += count > 0 ? 1 : 0;
    }
    text += "LF:" + std::to_string(lines.size()) + "\nLH:" + std::to_string(executed) + "\nend_of_record\n";
  }
  return text;
}

}  // namespace vorel::emulator
