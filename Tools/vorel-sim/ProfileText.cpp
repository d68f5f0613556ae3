/*
 * Renders a simulation result's instruction counts as text, one block for the start-up and one per
 * report. WriteProfile builds each block's title and WriteStage appends the total and the function
 * rows, in the order the profile holds them: nothing is sorted here.
 */
#include "Tools/vorel-sim/ProfileText.h"

#include <fmt/format.h>

#include <numeric>

namespace vorel::sim {

namespace {

// A file-local function of the link map carries its decorated name
// ("?AppendPayload@?A0x40F1E2E9@@YA..."); its own name is the part before '@'.
std::string FunctionName(const std::string& symbol) {
  // With '@' at index 14, substr(1, 13) gives AppendPayload. Without an '@', npos - 1 is still a
  // huge count, so the rest of the name is taken.
  if (symbol.size() > 1 && symbol.front() == '?') {
    return symbol.substr(1, symbol.find('@') - 1) + " (file-local)";
  }
  return symbol;
}

void WriteStage(std::string& text, const std::string& stage, const std::vector<FunctionInstructions>& profile) {
  const std::uint64_t total = std::accumulate(profile.begin(), profile.end(), std::uint64_t{0},
                                              [](std::uint64_t sum, const auto& function) { return sum + function.instructions; });
  text += fmt::format("{}: {} module instructions\n", stage, total);
  for (const FunctionInstructions& function : profile) {
    // A total of 0 (an empty profile, say) would make the share a division by zero, so it is given
    // as 0.0.
    text += fmt::format("  {:>8}  {:5.1f}%  {}{}\n", function.instructions,
                        total == 0 ? 0.0 : 100.0 * static_cast<double>(function.instructions) / static_cast<double>(total),
                        FunctionName(function.function), function.source ? "  " + *function.source : "");
  }
}

}  // namespace

std::string WriteProfile(const SimulationResult& result) {
  std::string text = "\nprofile: the module's instructions by function\n";
  WriteStage(text, "start-up", result.start.profile);
  for (const ReportResult& report : result.reports) {
    const std::string stage =
        report.repetitions > 1 ? fmt::format("report {} (repetition {} of {}, 0x{:08X})", report.report,
                                             report.repetition, report.repetitions, report.value)
                               : fmt::format("report {} (0x{:08X})", report.report, report.value);
    WriteStage(text, stage, report.profile);
  }
  return text;
}

}  // namespace vorel::sim
