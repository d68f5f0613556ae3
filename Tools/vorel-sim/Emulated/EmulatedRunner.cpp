/*
 * Runs a scenario on the emulated board and turns the emulator's records into a SimulationResult.
 * RunEmulated sets up the board and plans the replay, attaches coverage and the debugger if asked
 * for, runs the platform once, then copies the start-up stage, each report stage and any fault
 * into the result. The helpers above it convert single parts: options, profiles, faults and the
 * access trace. The clock after start-up may take a second boot on a fresh board. Emulator errors
 * leave as RunnerError.
 */
#include "Tools/vorel-sim/Emulated/EmulatedRunner.h"

#include "Platform/Emulator/EmulatedPlatform.h"
#include "Platform/Emulator/EmulatorError.h"
#include "Platform/Emulator/SourceLocator.h"
#include "Platform/Firmware/EventReport.h"
#include "Tools/vorel-sim/BoardSetup.h"
#include "Tools/vorel-sim/Emulated/CoverageOutput.h"
#include "Tools/vorel-sim/Emulated/DebuggerSession.h"
#include "Tools/vorel-sim/Emulated/ProgressLine.h"
#include "Tools/vorel-sim/IoTrace.h"
#include "Tools/vorel-sim/ReplayPlan.h"
#include "Tools/vorel-sim/StageTimeline.h"

namespace vorel::sim {

namespace {

using emulator::PlatformRun;

// Where one stage's accesses end in the run's lists, and where they go.
struct StageSpan {
  // Points into the SimulationResult being filled, so its list of reports must not grow while
  // spans exist. The two ends are counts from the start of the run, hence exclusive indexes.
  std::vector<IoAccess>* accesses;
  std::size_t portEnd;
  std::size_t windowEnd;
};

// Each stage is bounded as the native runner bounds each call: by its virtual
// time. Instructions bound it only as the last resort, for a loop that touches
// no device; a second of virtual time spent in delays is some 200 million.
constexpr std::uint64_t kStageInstructions = 1000000000;
// The reporter's storage, its payload buffer EVENT_REPORTER_PAYLOAD_OFFSET bytes in.
constexpr const char* kReporterSymbol = "gEventReporter";

emulator::PlatformOptions OptionsFor(const Scenario& scenario, std::size_t reports) {
  emulator::PlatformOptions options;
  // One allowance for start-up and one for each report: three reports give 4 x 1,000,000,000
  // instructions. The per-stage limits below apply as well.
  options.instructionBudget = kStageInstructions * (reports + 1);
  options.stageVirtualTime = kCallVirtualTimeBound;
  options.stageInstructions = kStageInstructions;
  options.firmware.handlerPpiAbsent = scenario.firmware.statusCodeHandler == HandlerPresence::kAbsent;
  options.firmware.registerStatus = RegisterStatusOf(scenario.firmware.statusCodeHandler);
  options.firmware.eventLogInstalled = scenario.firmware.eventLog == EventLogPresence::kPresent;
  options.firmware.listenerHooked = true;
  options.deadLoop.release = false;
  return options;
}

// The stage's profile with the source line of each function's entry, where the
// module's debug image gives one.
std::vector<FunctionInstructions> WithSourceLines(std::vector<FunctionInstructions> profile,
                                                  const emulator::LoadedImage& module,
                                                  const emulator::SourceLocator& sources) {
  // A function whose symbol or line is not found keeps its source as it was, so the profile never
  // loses an entry here.
  for (FunctionInstructions& function : profile) {
    if (const auto entry = module.symbols.AddressOf(function.function)) {
      if (const auto line = sources.At(*entry)) {
        function.source = line->Describe();
      }
    }
  }
  return profile;
}

// The reference is to the platform's own list of images, so it must not be used after the platform
// is gone.
const emulator::LoadedImage& ModuleImage(const emulator::EmulatedPlatform& platform) {
  const std::string moduleFile = std::string(emulator::PlatformImages::kModuleName) + ".efi";
  for (const emulator::LoadedImage& image : platform.Processor().Images()) {
    if (image.name == moduleFile) {
      return image;
    }
  }
  throw RunnerError("the module image is not loaded");
}

const char* ToolFaultKind(emulator::FaultKind kind) {
  switch (kind) {
    case emulator::FaultKind::kUnmappedAccess:
      return "unmapped-access";
    case emulator::FaultKind::kProtectedAccess:
      return "protected-access";
    case emulator::FaultKind::kUndefinedInstruction:
      return "undefined-instruction";
    case emulator::FaultKind::kProcessorException:
      return "processor-exception";
    case emulator::FaultKind::kRunaway:
      return "runaway";
    case emulator::FaultKind::kHalted:
      return "halted";
    case emulator::FaultKind::kDeadLoop:
      return "dead-loop";
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumeration. With no default case, a compiler can warn when a new kind is not handled.
    case emulator::FaultKind::kHostError:
      break;
  }
  return "host-error";
}

// The one conversion left on the way out: Fault is what all three runners report
// (the native guard fills it from a signal's context, with no emulator linked),
// GuestFault the emulator's own record, which its tests and Describe read.
Fault FaultOf(const emulator::GuestFault& guest) {
  Fault fault;
  fault.kind = ToolFaultKind(guest.kind);
  fault.description = guest.detail;
  fault.image = guest.location.image;
  fault.symbol = guest.location.symbol;
  fault.offset = guest.location.offset;
  fault.address = guest.location.address;
  fault.instruction = guest.instruction;
  const emulator::Registers& r = guest.registers;
  fault.registers = {{"eax", r.eax}, {"ebx", r.ebx}, {"ecx", r.ecx}, {"edx", r.edx},   {"esi", r.esi},
                     {"edi", r.edi}, {"ebp", r.ebp}, {"esp", r.esp}, {"eip", r.eip}, {"eflags", r.eflags}};
  return fault;
}

// Each stage's accesses: those made after the stage before it ended and by its
// own end. The Foundation's boot before the module starts counts as start-up;
// whatever follows the last stage's end belongs to it too.
void SplitTraceByStage(const machine::Board& board, const PlatformRun& run, SimulationResult& result) {
  const std::vector<machine::PortAccess>& ports = board.bus.Accesses();
  std::vector<StageSpan> spans;
  spans.push_back({&result.start.io, run.start.portAccessesAtEnd, run.start.windowAccessesAtEnd});
  // A run cut short may have fewer stages than were planned, so the shorter list sets the limit.
  for (std::size_t index = 0; index < result.reports.size() && index < run.reports.size(); index++) {
    spans.push_back({&result.reports[index].io, run.reports[index].portAccessesAtEnd,
                     run.reports[index].windowAccessesAtEnd});
  }
  // Widening the last span gives it the accesses left over. With port ends 5 and 9 and 12 accesses
  // in all, start-up gets indexes 0 to 4 and the report 5 to 11. If there are no reports, start-up
  // takes everything.
  spans.back().portEnd = ports.size();
  spans.back().windowEnd = run.windowAccesses.size();
  // Both positions carry on from span to span, so an access goes to one stage only, and spans have
  // to be in the order in which the stages ran.
  std::size_t port = 0;
  std::size_t window = 0;
  for (const StageSpan& span : spans) {
    std::vector<IoAccess> stagePorts;
    for (; port < span.portEnd && port < ports.size(); port++) {
      stagePorts.push_back(PortTraceEntry(ports[port], board.layout));
    }
    std::vector<IoAccess> stageWindow;
    for (; window < span.windowEnd && window < run.windowAccesses.size(); window++) {
      const emulator::WindowAccess& access = run.windowAccesses[window];
      // The emulator records an offset within the window; adding the window's base gives the
      // address shown in the trace.
      stageWindow.push_back({access.time, "window", board.managementController.WindowBase() + access.offset,
                             static_cast<std::uint8_t>(access.size), access.write,
                             static_cast<std::uint32_t>(access.value), ""});
    }
    *span.accesses = MergeByTime(std::move(stagePorts), stageWindow);
  }
}

// Where the reporter places payloads, in the firmware image.
std::uint32_t ReporterPayloadAddress(const emulator::EmulatedPlatform& platform) {
  // The first loaded image that has the symbol decides. The run cannot be reported without it,
  // even if no report uses the buffer.
  for (const emulator::LoadedImage& image : platform.Processor().Images()) {
    if (const std::optional<std::uint32_t> reporter = image.symbols.AddressOf(kReporterSymbol)) {
      return *reporter + EVENT_REPORTER_PAYLOAD_OFFSET;
    }
  }
  throw RunnerError(std::string("no loaded image has the symbol ") + kReporterSymbol);
}

// The clock right after the module's start-up: the same boot without the reports.
ClockRegisters ClockAfterStart(const Scenario& scenario, const machine::BoardLayout& layout,
                               const emulator::PlatformImages& images) {
  // A separate board with the same configuration and overrides is needed, because the first
  // board's clock has already been through the reports. The empty request list ends this run after
  // start-up.
  machine::Board board(BoardConfigurationFor(scenario, layout));
  ApplyOverrides(board, scenario);
  emulator::EmulatedPlatform platform(board, images, OptionsFor(scenario, 0));
  platform.Run({});
  return ReadClockRegisters(board.realTimeClock);
}

}  // namespace

SimulationResult RunEmulated(const Scenario& scenario, const RunOptions& options, const ImageLoader& loadImages,
                             const std::filesystem::path& imageDirectory) {
  SimulationResult result;
  result.runner = "emulated";
  result.scenario = scenario.source;
  // Checked outside the try block and before the images are loaded, so a bad path costs no
  // emulation.
  if (options.coverageFile) {
    CoverageOutput::CheckWritable(*options.coverageFile);
  }
  try {
    const emulator::PlatformImages images =
        loadImages(options.imageFrom);
    machine::Board board(BoardConfigurationFor(scenario, options.layout));
    ApplyOverrides(board, scenario);
    // Read after the overrides and before the platform exists, so it shows the clock as the
    // scenario sets it.
    result.start.clockBefore = ReadClockRegisters(board.realTimeClock);

    const ReplayPlan plan = PlanReplay(scenario);
    ProgressLine progress(plan.requests.size());
    emulator::PlatformOptions platformOptions = OptionsFor(scenario, plan.requests.size());
    // The callback holds a reference to progress, which is declared before the platform and
    // therefore destroyed after it.
    platformOptions.onStage = [&progress](std::size_t stages) { progress.StagesEnded(stages); };
    emulator::EmulatedPlatform platform(board, images, platformOptions);
    std::optional<CoverageOutput> coverage;
    // Coverage comes before the debugger, so a missing debug image is reported without first
    // waiting for a connection. Both must be in place before Run.
    if (options.coverageFile) {
      coverage.emplace(platform, imageDirectory);
    }
    std::optional<DebuggerSession> debugger;
    if (options.gdbAddress) {
      debugger.emplace(*options.gdbAddress, platform, board.clock, imageDirectory);
    }
    const PlatformRun run = platform.Run(plan.requests);
    // The debugger is told of the end even when the run faulted, and coverage is written after a
    // fault too.
    if (debugger) {
      debugger->Finish(run.fault.has_value());
    }
    if (coverage) {
      coverage->Write(*options.coverageFile, std::filesystem::path(scenario.source).stem().string());
    }

    // The status is empty when start-up did not return. The timeline then gets no end time, since
    // there was no return to mark.
    result.start.status = run.start.status;
    result.start.registered = run.start.registeredCallbacks != 0;
    result.start.diagnostics = run.start.diagnostics;
    result.start.events = StageTimeline(run.start.arrivals, 0, result.start.diagnostics,
                                        run.start.status ? std::optional(run.start.endPicoseconds) : std::nullopt);
    // Source lines only where the report shows code: the profile and a fault.
    std::optional<emulator::SourceLocator> sources;
    // Every use of sources below is under one of these two conditions; a new use elsewhere has to
    // widen this test, or it would dereference an empty optional.
    if (options.profile || run.fault) {
      sources.emplace(platform.Processor().Images(), imageDirectory);
    }
    if (options.profile) {
      result.start.profile = WithSourceLines(run.start.moduleProfile, ModuleImage(platform), *sources);
    }
    const std::uint32_t reporterPayload = ReporterPayloadAddress(platform);
    // The loop follows the stages that ran, not the plan, so reports that were never reached are
    // absent from the result. Each entry starts as a copy of the planned result with the same
    // index, and the run's findings are added to it.
    for (std::size_t index = 0; index < run.reports.size(); index++) {
      const emulator::ReportStage& made = run.reports[index];
      ReportResult& replayed = result.reports.emplace_back(plan.results[index]);
      // A payload placed in the reporter's buffer has an address known only from the loaded
      // firmware's symbols, so it replaces the planned one here.
      if (plan.requests[index].Placement == EVENT_REPORTER_PAYLOAD_IN_BUFFER) {
        replayed.address = reporterPayload;
      }
      replayed.result = made.workerResult;
      replayed.records = made.records;
      replayed.diagnostics = made.diagnostics;
      replayed.events = StageTimeline(made.arrivals, replayed.records.size(), replayed.diagnostics,
                                      made.returned ? std::optional(made.endPicoseconds) : std::nullopt);
      if (options.profile) {
        replayed.profile = WithSourceLines(made.moduleProfile, ModuleImage(platform), *sources);
      }
    }
    if (run.fault) {
      result.fault = FaultOf(*run.fault);
      if (const auto line = sources->At(run.fault->location.address)) {
        result.fault->source = line->Describe();
      }
    }
    result.clockAtEnd = ReadClockRegisters(board.realTimeClock);
    result.machineAtEnd = ReadMachineState(board);
    // Without requests, or when start-up never returned, the final clock is already the one
    // wanted. Otherwise the second boot supplies it, at the cost of running start-up again.
    result.start.clockAfter = (plan.requests.empty() || !run.start.status) ? result.clockAtEnd : ClockAfterStart(scenario, options.layout, images);
    result.breakpoints = run.counters.breakpoints;
    result.stackDepth = run.deepestStack;
    result.ioTraced = options.traceIo;
    if (options.traceIo) {
      // Comes after the loop that fills result.reports, because the spans point at its elements
      // and appending could move them.
      SplitTraceByStage(board, run, result);
    }
  } catch (const emulator::EmulatorError& error) {
    throw RunnerError(error.what());
  }
  // Runs last, when the diagnostics of all stages and the fault are in the result.
  AttachLastAssertionToFault(result);
  return result;
}

// The loader captures imageDirectory by reference, which is sound because it is only called before
// this function returns.
SimulationResult RunEmulated(const Scenario& scenario, const RunOptions& options,
                             const std::filesystem::path& imageDirectory) {
  return RunEmulated(
      scenario, options,
      [&imageDirectory](emulator::ImageSource module) {
        return emulator::PlatformImages::FromDirectory(imageDirectory, module);
      },
      imageDirectory);
}

}  // namespace vorel::sim
