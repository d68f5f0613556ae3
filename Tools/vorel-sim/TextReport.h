// The readable report of a run: the start-up, then each report with its result,
// every record the event log received decoded field by field and in hex, and the
// module's messages and assertions as text; the clock at the end; the fault; a
// closing summary line. With the trace, each stage ends with its accesses.
#pragma once

#include <string>
#include <string_view>

#include "Tools/vorel-sim/SimulationResult.h"
#include "Tools/vorel-sim/TextStyle.h"

namespace vorel::sim {

enum class TextDetail {
  kFull,
  // The records and the fault, nothing else.
  kRecordsOnly,
  // The summary line alone.
  kSummary,
};

struct TextOptions {
  TextDetail detail = TextDetail::kFull;
  TextStyle style;
  // The module's instructions by function (--profile), before the summary line
  // of the full text.
  bool profile = false;
};

std::string WriteText(const SimulationResult& result, const TextOptions& options = {});

// How the summary line starts: a run's text ends with it, which is how `decode`
// knows a run's text that logged no record.
inline constexpr std::string_view kSummaryOpening = "Summary: ";

// "Summary: 8 reports made, 8 records logged, 2 messages, 0 assertions, no fault"
std::string SummaryLine(const SimulationResult& result);

}  // namespace vorel::sim
