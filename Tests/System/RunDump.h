// Everything a run of the platform and the board after it show, as text: two
// runs that must be the same compare as strings, and a difference reads plainly.
#pragma once

#include <sstream>
#include <string>

#include "Platform/Emulator/EmulatedPlatform.h"
#include "Platform/Machine/Board.h"

namespace vorel::test {

// Continues a line that the caller has begun and left open, which is why the output starts with a
// space. The start-up and the reports share it, so both kinds of stage are compared on the same
// figures.
inline void DumpStage(std::ostringstream& out, const emulator::StageResult& stage) {
  out << " stack " << stage.stackDepth << " instructions " << stage.instructions << " module "
      << stage.moduleInstructions << " ports " << stage.portAccesses << " at-end " << stage.portAccessesAtEnd << "/"
      << stage.windowAccessesAtEnd << " dropped " << stage.diagnosticsDropped << "\n";
  for (const auto& record : stage.records) {
    out << "  record kind " << record.kind << ":";
    for (const std::uint8_t byte : record.bytes) {
      // Without the cast a byte would be streamed as a character instead of a number.
      out << " " << static_cast<int>(byte);
    }
    out << "\n";
  }
  for (const auto& record : stage.diagnosticRecords) {
    // Only kind and size are shown here, so two diagnostic records of equal length with different
    // bytes give the same line.
    out << "  diagnostic " << record.kind << " " << record.bytes.size() << " bytes\n";
  }
  for (const auto& message : stage.diagnostics.messages) {
    // No line end is added, because the messages bring their own.
    out << "  message " << message.level << ": " << message.text;
  }
  for (const auto& assertion : stage.diagnostics.assertions) {
    out << "  assertion " << rendering::AssertionLine(assertion);
  }
  for (const auto& function : stage.moduleProfile) {
    out << "  " << function.function << " " << function.instructions << "\n";
  }
}

// Everything a run and the board after it show, as text, so a difference reads plainly.
inline std::string Dump(const emulator::PlatformRun& run, const machine::Board& board) {
  // The board must be the one the run used, and the run must be over, since its accesses and
  // clocks are read here.
  std::ostringstream out;
  // An absent status prints as "none", which keeps it apart from a status of 0.
  out << "start status " << (run.start.status ? std::to_string(*run.start.status) : "none") << " callbacks "
      << run.start.registeredCallbacks;
  DumpStage(out, run.start);
  for (const auto& report : run.reports) {
    out << "report returned " << report.returned << " status " << report.reportStatus << " worker "
        << (report.workerResult ? std::to_string(*report.workerResult) : "none");
    DumpStage(out, report);
  }
  out << "fault " << (run.fault ? run.fault->Describe() : "none") << "\n";
  out << "fault assertion " << (run.faultAssertion ? run.faultAssertion->expression : "none") << "\n";
  for (const auto& loop : run.deadLoops) {
    out << "dead loop " << loop.loop.caller.Describe() << " passes " << loop.loop.passes << "\n";
  }
  out << "counters " << run.counters.instructions << " " << run.counters.tscReads << " " << run.counters.pauses << " "
      << run.counters.breakpoints << " " << run.counters.deadLoopPasses << " deepest " << run.deepestStack << "\n";
  for (const auto& access : run.windowAccesses) {
    out << "window " << access.time << " " << access.offset << " " << access.size << " " << access.write << " "
        << access.value << "\n";
  }
  // Each access carries its time, so a run that drifts shows it at the first access after the
  // drift.
  for (const auto& access : board.bus.Accesses()) {
    out << access.time << " " << machine::Describe(access.operation) << " if " << access.interruptsEnabled << "\n";
  }
  // Time that passes after the last port access shows in these final readings, even when each
  // access line agrees.
  out << "clock " << board.clock.Now() << " tsc " << board.tsc.Read() << " rtc index "
      << static_cast<int>(board.realTimeClock.Index()) << "\n";
  return out.str();
}

}  // namespace vorel::test
