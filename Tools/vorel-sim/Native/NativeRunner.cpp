/*
 * Replays a scenario against the module linked into this process. RunNative refuses options that
 * need the emulator, builds the board and the guard, prepares the firmware substitutes, and then
 * runs the module's entry point and each planned report as guarded calls. After every call it
 * empties the logs, the arrivals and the bus into that stage's result, so nothing is counted for
 * the next one. A fault ends the replay, but what was gathered up to then is still returned.
 */
#include "Tools/vorel-sim/Native/NativeRunner.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "Base.h"
#include "Platform/Firmware/EventLogPpi.h"
#include "Platform/Firmware/EventReporter.h"
#include "Platform/Firmware/PeiFoundation.h"
#include "Platform/Firmware/StatusCodeHandlerPpi.h"
#include "Platform/Firmware/StatusCodeListener.h"
#include "Platform/Firmware/StatusCodeRelay.h"
#include "Platform/Firmware/WorkerResultLog.h"
#include "Platform/HostCpu/HostProcessor.h"
#include "Platform/HostCpu/StoreDroppingWindow.h"
#include "Platform/Rendering/FirmwareLogs.h"
#include "Tools/vorel-sim/BoardSetup.h"
#include "Tools/vorel-sim/IoTrace.h"
#include "Tools/vorel-sim/ReplayPlan.h"
#include "Tools/vorel-sim/Native/LogArrivalWatch.h"
#include "Tools/vorel-sim/Native/NativeGuard.h"
#include "Tools/vorel-sim/StageTimeline.h"

extern "C" EFI_STATUS EFIAPI PeimEntryPoint(IN EFI_PEI_FILE_HANDLE FileHandle, IN CONST EFI_PEI_SERVICES** PeiServices);

namespace vorel::sim {

namespace {

// Reads through the kernel, so an address where nothing is mapped gives false instead of a signal.
// A read that stops partway also counts as failed.
bool ReadOwnMemory(std::uint32_t address, std::uint8_t* bytes, std::size_t size) {
  iovec local{bytes, size};
  iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), size};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

// The logs are this process's own storage.
bool ReadLogStorage(std::uint32_t address, std::uint8_t* bytes, std::size_t size) {
  std::memcpy(bytes, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), size);
  return true;
}

// Only the low 32 bits are kept, so the storage has to lie below 4 GiB for the address to lead
// back to it.
std::uint32_t AddressOf(const void* storage) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(storage));
}

Diagnostics TakeDiagnostics() {
  Diagnostics diagnostics =
      rendering::DecodeDiagnostics(rendering::ReadDiagnosticLog(AddressOf(&gDiagnosticLog), ReadLogStorage), ReadOwnMemory);
  DiagnosticLogReset();
  return diagnostics;
}

std::vector<LoggedRecord> TakeRecords() {
  // Read before the reset, which makes the whole log available to the next report.
  std::vector<LoggedRecord> records = rendering::ReadEventLog(AddressOf(&gEventLog), ReadLogStorage);
  EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES);
  return records;
}

// The bus keeps every access; natively it is emptied after each call, so that a
// long run does not hold them all, and what it held is the call's own trace.
void TakeIo(machine::Board& board, bool traced, std::vector<IoAccess>& stage) {
  if (traced) {
    for (const machine::PortAccess& access : board.bus.Accesses()) {
      stage.push_back(PortTraceEntry(access, board.layout));
    }
  }
  // Runs whether or not the trace was asked for, since the bus records in both cases.
  board.bus.ClearAccesses();
}

void StartFirmware(const Scenario& scenario) {
  // The configuration is global, so it is cleared of an earlier run's values first, and it has to
  // be complete before PeiFoundationStart.
  gPeiFoundationConfiguration = {};
  gPeiFoundationConfiguration.HandlerPpiAbsent = scenario.firmware.statusCodeHandler == HandlerPresence::kAbsent;
  gPeiFoundationConfiguration.RegisterStatus = RegisterStatusOf(scenario.firmware.statusCodeHandler);
  if (EFI_ERROR(PeiFoundationStart())) {
    throw RunnerError("the substitute PEI Foundation did not start");
  }
  EventLogReset(EVENT_LOG_MAXIMUM_ENTRIES);
  // When the scenario has no event log, the PPI is left out and that is no error; the log's
  // storage is reset in either case.
  if (scenario.firmware.eventLog == EventLogPresence::kPresent &&
      EFI_ERROR(EventLogInstall(PeiFoundationServicesPointer()))) {
    throw RunnerError("the event-log PPI could not be installed");
  }
  DiagnosticLogReset();
  StatusCodeRelaySetListener(StatusCodeListenerReceive);
}

}  // namespace

SimulationResult RunNative(const Scenario& scenario, const RunOptions& options) {
  SimulationResult result;
  result.runner = "native";
  result.scenario = scenario.source;
  // The options are checked before anything is built, so a usage error leaves no handlers or
  // firmware state behind.
  if (options.machine == Machine::kOvmf) {
    throw RunnerUsageError("--machine ovmf boots QEMU, which vorel-sim does: use vorel-sim --machine ovmf");
  }
  if (options.profile) {
    throw RunnerUsageError("--profile counts the module's instructions, which only the emulated run (vorel-sim) does");
  }
  if (options.imageFrom != emulator::ImageSource::kEfi) {
    throw RunnerUsageError("the native runner links the module in and reads no image file; --image-from does not apply");
  }
  if (options.gdbAddress || options.coverageFile) {
    throw RunnerUsageError("--gdb and --coverage need the real image in the emulator: use vorel-sim");
  }
  // The board is fixed when this program is built, so the option can only confirm it, not select
  // another.
  if (options.board != VOREL_BOARD_NAME) {
    throw RunnerUsageError("this program's module is built for the board '" VOREL_BOARD_NAME "', not '" + options.board +
                           "': use the native build of that board (-DVOREL_BOARD=" + options.board + ")");
  }
  result.ioTraced = options.traceIo;

  // Declared before the processor, the guard and the arrival watch, which use its bus or clocks;
  // locals are destroyed in reverse order, so the board outlives them.
  machine::Board board(BoardConfigurationFor(scenario, options.layout));
  ApplyOverrides(board, scenario);
  hostcpu::HostProcessor cpu(board.bus, board.clock, board.tsc);
  NativeGuard guard(cpu, board.clock);
  // The module's stores reach the settings storage directly here: a window whose
  // probe fails drops those to the probe location, as the emulator's window does.
  std::optional<hostcpu::StoreDroppingWindow> probeDropping;
  if (scenario.controller.window == ControllerWindow::kProbeFails) {
    probeDropping.emplace(board.managementController.ProbeBytes(), sizeof(std::uint32_t));
  }
  StartFirmware(scenario);
  // Created after the firmware has started, so arrivals during that setup are not counted as the
  // module's.
  LogArrivalWatch arrivals(board.clock);

  result.start.clockBefore = ReadClockRegisters(board.realTimeClock);
  const GuardedCall start = guard.Run([&] {
    return static_cast<std::uint32_t>(PeimEntryPoint(nullptr, PeiFoundationServicesPointer()));
  });
  // Stays empty when the entry point faulted.
  result.start.status = start.value;
  result.start.registered = gStatusCodeHandler.Count != 0;
  result.start.clockAfter = ReadClockRegisters(board.realTimeClock);
  result.start.diagnostics = TakeDiagnostics();
  result.start.events = StageTimeline(arrivals.Take(), 0, result.start.diagnostics,
                                      start.value ? std::optional(board.clock.Now()) : std::nullopt);
  TakeIo(board, result.ioTraced, result.start.io);
  result.fault = start.fault;
  // Comes after the entry point, which is where the module registers the callbacks to be wrapped.
  WorkerResultLogWrapCallbacks();

  const ReplayPlan plan = PlanReplay(scenario);
  // Request and result at the same index belong to the same report. After a fault in the start the
  // loop does not run at all.
  for (std::size_t index = 0; index < plan.requests.size() && !result.Faulted(); index++) {
    const rendering::ReportRequest& request = plan.requests[index];
    // Begins as a copy of the planned entry, which already identifies the report, and is filled in
    // below.
    ReportResult& replayed = result.reports.emplace_back(plan.results[index]);
    // The payload has to be in the reporter's buffer before the call. One that does not fit ends
    // the whole run with an error, not just this report.
    if (EFI_ERROR(EventReporterPlacePayload(request.payload.data(), static_cast<UINT32>(request.payload.size())))) {
      throw RunnerError("the reporter's buffer does not hold the payload of report " + std::to_string(replayed.report));
    }
    // Without this, a report whose callback never returns would show the result of the one before.
    WorkerResultLogReset();
    const GuardedCall call = guard.Run([&] {
      return static_cast<std::uint32_t>(EventReporterReport(PeiFoundationServicesPointer(), &request));
    });
    replayed.address = gEventReporter.Block.DataAddress;
    // The result is the one logged for the outermost callback, not the return value of the guarded
    // call; it stays empty if that callback did not return.
    if (gWorkerResultLog.OutermostReturned != 0) {
      replayed.result = gWorkerResultLog.OutermostResult;
    }
    // Taken before the timeline is built, which needs their number: two records are passed on as
    // 2.
    replayed.records = TakeRecords();
    replayed.diagnostics = TakeDiagnostics();
    replayed.events = StageTimeline(arrivals.Take(), replayed.records.size(), replayed.diagnostics,
                                    call.fault ? std::nullopt : std::optional(board.clock.Now()));
    TakeIo(board, result.ioTraced, replayed.io);
    // Set last, so the faulting report keeps its records, messages and trace before the loop
    // condition ends the replay.
    result.fault = call.fault;
  }

  // The final state is read after a fault too, and then shows the board as the abandoned call left
  // it.
  result.clockAtEnd = ReadClockRegisters(board.realTimeClock);
  result.machineAtEnd = ReadMachineState(board);
  result.breakpoints = cpu.breakpoints;
  // Needs the fault and the diagnostics of all stages in the result, so it comes after the replay.
  AttachLastAssertionToFault(result);
  return result;
}

}  // namespace vorel::sim
