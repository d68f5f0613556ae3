/*
 * Turns the debug console text of one boot into a BoardConsole, in a single pass over its ended
 * lines. A line is picked by its prefix, its numbers are parsed as hexadecimal, and records and
 * diagnostics go to the stage open at that moment: the start-up until the first report line, then
 * the last report begun. A line with the board's own prefix that does not parse throws RunnerError
 * with the line in its text.
 */
#include "Tools/vorel-sim/Ovmf/BoardConsole.h"

#include <sstream>

#include "Platform/Firmware/DiagnosticLog.h"
#include "Platform/QemuBoardPeim/BoardLines.h"
#include "Tools/vorel-sim/Ovmf/EndedLines.h"
#include "Tools/vorel-sim/Runner.h"

namespace vorel::sim {

namespace {

// What every line of the board starts with.
constexpr const char* kBoardLinePrefix = "vorel-";

// Accepts a text only if the whole of it is a hexadecimal number that fits 32 bits: "1f" gives 31,
// while "1g" stops after one character and throws. A field missing from the line arrives as an
// empty string, which std::stoul refuses, so it throws too.
std::uint32_t HexNumber(const std::string& text, const std::string& line) {
  std::size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used, 16);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value > UINT32_MAX) {
    throw RunnerError("the QEMU board wrote a line that does not read: " + line);
  }
  return static_cast<std::uint32_t>(value);
}

LoggedRecord RecordOf(std::istringstream& fields, const std::string& line) {
  std::string kind, size, hex;
  fields >> kind >> size >> hex;
  LoggedRecord record;
  record.kind = HexNumber(kind, line);
  const std::uint32_t length = HexNumber(size, line);
  // The size counts bytes and a byte is two digits, so size 2 goes with "0aff". With size 0 the
  // missing third field reads as empty and gives a record of no bytes.
  if (hex.size() != 2 * std::size_t{length}) {
    throw RunnerError("the QEMU board wrote a record whose bytes are not its size: " + line);
  }
  for (std::size_t index = 0; index < hex.size(); index += 2) {
    record.bytes.push_back(static_cast<std::uint8_t>(HexNumber(hex.substr(index, 2), line)));
  }
  return record;
}

ClockRegisters ClockOf(const std::string& hex, const std::string& line) {
  ClockRegisters clock;
  // Fourteen time and control bytes and then the century make 30 digits; the century is the last
  // two.
  if (hex.size() != 2 * (clock.timeAndControl.size() + 1)) {
    throw RunnerError("the QEMU board wrote clock registers that are not fifteen bytes: " + line);
  }
  for (std::size_t index = 0; index < clock.timeAndControl.size(); index++) {
    clock.timeAndControl[index] = static_cast<std::uint8_t>(HexNumber(hex.substr(2 * index, 2), line));
  }
  clock.century = static_cast<std::uint8_t>(HexNumber(hex.substr(hex.size() - 2), line));
  return clock;
}

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The diagnostics of the stage being read so far, by kind: the next one's
// place among those of its kind.
struct DiagnosticCounts {
  std::size_t messages = 0;
  std::size_t assertions = 0;
};

// The index in an event counts within its own kind, not within stage.diagnostics: message,
// assertion, message gives indexes 0, 0 and 1, while the three records sit at 0, 1 and 2.
void AddDiagnostic(ConsoleStage& stage, DiagnosticCounts& counts, LoggedRecord record, const std::string& line) {
  StageEvent::Kind kind = StageEvent::Kind::kMessage;
  std::size_t* sameKind = &counts.messages;
  if (record.kind == DIAGNOSTIC_LOG_KIND_ASSERTION) {
    kind = StageEvent::Kind::kAssertion;
    sameKind = &counts.assertions;
  } else if (record.kind != DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE) {
    throw RunnerError("the QEMU board wrote a diagnostic of no kind it has: " + line);
  }
  stage.events.push_back({kind, (*sameKind)++, std::nullopt});
  stage.diagnostics.push_back(std::move(record));
}

}  // namespace

BoardConsole ReadBoardConsole(const std::string& text) {
  BoardConsole console;
  DiagnosticCounts diagnostics;
  for (const std::string_view ended : EndedLines(text)) {
    // Checked before the line is parsed, so that nothing after the board's last line can throw or
    // change the result.
    if (console.clockEnd) {
      break;
    }
    const std::string line(ended);
    std::istringstream fields(line);
    std::string prefix, what, value;
    if (StartsWith(line, BOARD_LINE_RECORD)) {
      fields >> prefix;
      LoggedRecord record = RecordOf(fields, line);
      ConsoleStage& stage = console.reports.empty() ? console.beforeReplay : console.reports.back();
      stage.events.push_back({StageEvent::Kind::kRecord, stage.records.size(), std::nullopt});
      stage.records.push_back(std::move(record));
    } else if (StartsWith(line, BOARD_LINE_DIAGNOSTIC)) {
      fields >> prefix;
      AddDiagnostic(console.reports.empty() ? console.beforeReplay : console.reports.back(), diagnostics,
                    RecordOf(fields, line), line);
    } else if (StartsWith(line, BOARD_LINE_BOARD)) {
      fields >> prefix >> what >> value;
      // The BOARD_OUTCOME_ strings end in a blank, which >> strips from the field, so it is put
      // back to compare; the clock names have none.
      if (what + " " == BOARD_OUTCOME_ROUTER) {
        console.routerStatus = HexNumber(value, line);
      } else if (what == BOARD_CLOCK_BEFORE) {
        console.clockBefore = ClockOf(value, line);
      } else if (what == BOARD_CLOCK_AFTER) {
        console.clockAfter = ClockOf(value, line);
      } else if (what == BOARD_CLOCK_END) {
        console.clockEnd = ClockOf(value, line);
      } else {
        throw RunnerError("the QEMU board wrote a line that does not read: " + line);
      }
    } else if (StartsWith(line, BOARD_LINE_REPLAY)) {
      fields >> prefix >> what >> value;
      const std::uint32_t number = HexNumber(value, line);
      if (what + " " == BOARD_OUTCOME_REPORT) {
        // Reports are numbered from 0, so the number must equal the count of those already begun;
        // this keeps an index in console.reports equal to the board's number.
        if (number != console.reports.size()) {
          throw RunnerError("the QEMU board replayed its reports out of order: " + line);
        }
        console.reports.emplace_back();
        diagnostics = {};
      } else if (what + " " == BOARD_OUTCOME_ADDRESS && !console.reports.empty()) {
        console.reports.back().address = number;
      } else if (what + " " == BOARD_OUTCOME_RESULT && !console.reports.empty()) {
        console.reports.back().result = number;
        console.reports.back().events.push_back({StageEvent::Kind::kResult, 0, std::nullopt});
      } else if (what + " " == BOARD_OUTCOME_REPLAYED || what + " " == BOARD_OUTCOME_NO_FILE ||
                 what + " " == BOARD_OUTCOME_BAD_FILE) {
        console.replayEnd = what;
        console.replayEndValue = number;
      } else {
        // Also reached by an address or result line that comes before the first report, as there
        // is no stage to put it in.
        throw RunnerError("the QEMU board wrote a line that does not read: " + line);
      }
    } else if (StartsWith(line, kBoardLinePrefix)) {
      // Has to stay last: the four prefixes above start with this one too and would be caught
      // here.
      throw RunnerError("the QEMU board wrote a line that does not read: " + line);
    }
  }
  return console;
}

}  // namespace vorel::sim
