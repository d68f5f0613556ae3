/*
 * Runs a scenario by building a firmware image for one QEMU boot and reading the outcome off the
 * debug console. RunOnOvmf refuses what the machine cannot do, writes the planned reports and the
 * patched firmware to a temporary folder, boots, and joins the parsed console with the plan by
 * report index. The boot reads both files, so they must be written first and the folder must
 * outlive it. Failures split in two: a set-up that cannot work throws, while a boot that stops
 * short returns a result with a fault and whatever reports came.
 */
#include "Tools/vorel-sim/Ovmf/OvmfRunner.h"

#include <stdlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Platform/QemuBoardPeim/BoardLines.h"
#include "Tools/vorel-ffs/PeiVolumeInsertion.h"
#include "Tools/vorel-ffs/WriteError.h"
#include "Tools/vorel-sim/Ovmf/BoardConsole.h"
#include "Tools/vorel-sim/Ovmf/QemuBoot.h"
#include "Tools/vorel-sim/Ovmf/ReplayedReportsFile.h"
#include "Tools/vorel-sim/BoardChoice.h"
#include "Tools/vorel-sim/ReplayPlan.h"

namespace vorel::sim {

namespace {

constexpr const char* kModuleFile = "VorelEventWorkerPei.ffs";
constexpr const char* kBoardPeimFile = "VorelQemuBoardPeim.ffs";
constexpr const char* kPatchedFirmware = "firmware-code.fd";
constexpr const char* kReportsFile = "reports.bin";
// The board's last line, once the replay has ended (with every report made, or none).
constexpr const char* kReplayEnded = BOARD_LINE_BOARD BOARD_CLOCK_END;
constexpr std::uint32_t kSuccess = 0;

constexpr const char* kFromImageBuild = "the image build makes it, for the qemu board";
constexpr const char* kFromOvmfPackage = "Debian's ovmf-ia32 installs it; VOREL_OVMF_CODE names another";

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path, const char* origin) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw RunnerError("cannot read " + path.string() + " (" + origin + ")");
  }
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!stream) {
    throw RunnerError("cannot write " + path.string());
  }
}

// A work folder of its own, removed with everything in it when the run ends.
class WorkFolder {
 public:
  WorkFolder() {
    // mkdtemp writes over the six X's in place, so it needs a mutable string that ends with them;
    // path_ is set only once the folder exists.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorel-ovmf-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw RunnerError("cannot make a work folder in " + std::filesystem::temp_directory_path().string());
    }
    path_ = pattern;
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // may run while another exception unwinds.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void RefuseOptionsTheMachineHasNot(const RunOptions& options) {
  // Only the first option set is named, in this order: with both a trace and a profile asked for,
  // the message says --trace-io.
  const char* option = options.traceIo              ? "--trace-io"
                       : options.profile            ? "--profile"
                       : options.gdbAddress         ? "--gdb"
                       : options.coverageFile       ? "--coverage"
                       : options.imageFrom != emulator::ImageSource::kEfi ? "--image-from"
                                                    : nullptr;
  if (option != nullptr) {
    throw RunnerUsageError(std::string(option) +
                           " is not available on the ovmf machine: QEMU runs the firmware file, unwatched");
  }
  // The default board passes as well as qemu; the run takes its images from OvmfMachine in both
  // cases and does not read this option again.
  if (options.board != kDefaultBoard && options.board != kOvmfBoard) {
    throw RunnerUsageError("--board " + options.board + ": the ovmf machine runs the board QEMU's PC is, " +
                           std::string(kOvmfBoard));
  }
}

// The diagnostics records as messages and assertions. QEMU's memory is not read
// back, so a message's %a argument (a string the module points at) has no text.
Diagnostics DiagnosticsOf(const ConsoleStage& stage) {
  return rendering::DecodeDiagnostics(stage.diagnostics,
                                      [](std::uint32_t, std::uint8_t*, std::size_t) { return false; });
}

// Builds the value of QEMU's -rtc option: 7:08:09 on 5 March 2031 becomes
// "base=2031-03-05T07:08:09,clock=vm". With clock=vm the guest's clock follows virtual time and
// not the host's.
std::string RtcBase(const machine::CalendarTime& time) {
  return fmt::format("base={:04}-{:02}-{:02}T{:02}:{:02}:{:02},clock=vm", time.year, time.month, time.day, time.hour,
                     time.minute, time.second);
}

}  // namespace

// Compares the scenario's sections with default-constructed ones and returns at the first
// difference, so a section that spells out the defaults passes. The clock's time is left out of
// the comparison, because RtcBase hands it to QEMU.
std::optional<std::string> PartQemuLacks(const Scenario& scenario) {
  const ClockScenario clock;
  if (scenario.clock.format != clock.format) {
    return "[clock] format: QEMU's clock keeps BCD and 24-hour form, as the firmware set it";
  }
  if (scenario.clock.valid != clock.valid || !scenario.clock.registers.empty() ||
      scenario.clock.updateInProgressReads != 0 || scenario.clock.updateStuck) {
    return "[clock] valid, registers, update_in_progress: QEMU's clock is a working clock, not one to be set up";
  }
  if (scenario.controller != ControllerScenario{}) {
    return "[controller]: QEMU has no management controller (its settings read 0xFF: no debug message is recorded)";
  }
  if (scenario.cmos != CmosScenario{}) {
    return "[cmos]: QEMU has no CMOS extended bank; the qemu board takes the assertion action from a CMOS byte "
           "that reads 0";
  }
  if (scenario.acpiTimer != AcpiTimerScenario{}) {
    return "[acpi_timer]: QEMU's power-management timer runs from wherever the firmware left it";
  }
  if (scenario.processor != ProcessorScenario{}) {
    return "[processor]: QEMU's time-stamp counter runs at the rate QEMU gives it";
  }
  if (scenario.selectors != SelectorScenario{}) {
    return "[selectors]: QEMU's selectors are as its firmware leaves them";
  }
  if (scenario.firmware != FirmwareScenario{}) {
    return "[firmware]: the qemu board installs both platform PPIs, always";
  }
  for (const ReportScenario& report : scenario.reports) {
    if (report.address) {
      return fmt::format("[[report]] at line {}: address: an address of the emulated machine means nothing on QEMU",
                         report.line);
    }
  }
  return std::nullopt;
}

SimulationResult RunOnOvmf(const Scenario& scenario, const RunOptions& options, const OvmfMachine& machine) {
  RefuseOptionsTheMachineHasNot(options);
  if (const std::optional<std::string> lacking = PartQemuLacks(scenario)) {
    throw RunnerUsageError(scenario.source + ": not on the ovmf machine: " + *lacking);
  }

  // Declared before the boot so that it is destroyed after it: BootQemu has reaped QEMU by the
  // time the folder is removed, also when something below throws.
  const WorkFolder folder;
  // The plan has two halves: the requests go into the file the board replays, the results wait to
  // be filled in from the console.
  const ReplayPlan plan = PlanReplay(scenario);
  WriteBytes(folder.Path() / kReportsFile, ReplayedReportsFile(plan.requests));
  try {
    const ffs::PeiVolumeInsertion patched = ffs::InsertIntoPeiVolume(
        ReadBytes(machine.firmwareCode, kFromOvmfPackage),
        {{kModuleFile, ReadBytes(machine.boardImages / kModuleFile, kFromImageBuild)},
         {kBoardPeimFile, ReadBytes(machine.boardImages / kBoardPeimFile, kFromImageBuild)}});
    // The installed firmware is only read; the patched copy goes to the work folder.
    WriteBytes(folder.Path() / kPatchedFirmware, patched.flash);
  } catch (const ffs::FirmwareWriteError& error) {
    throw RunnerError(machine.firmwareCode.string() + ": " + error.what());
  }

  QemuBoot boot;
  boot.program = machine.qemu;
  boot.firmwareCode = folder.Path() / kPatchedFirmware;
  boot.firmwareVariables = machine.firmwareVariables;
  boot.folder = folder.Path();
  // fw_cfg offers the file to the guest under this name, so the name here and the one the guest
  // looks up have to match.
  boot.extraArguments = {"-fw_cfg", "name=opt/vorel/reports,file=" + (folder.Path() / kReportsFile).string(),
                         "-rtc", RtcBase(scenario.clock.time)};
  // ReadBoardConsole stores clockEnd from this same line, so a boot that reached it has its final
  // clock as well.
  boot.untilDebugConsoleLine = kReplayEnded;
  boot.bound = machine.bound;
  const QemuBootResult booted = BootQemu(boot);
  const BoardConsole console = ReadBoardConsole(booted.debugConsole);

  // A missing status does not throw: a boot that ended too early is told by the fault at the end.
  if (console.routerStatus && *console.routerStatus != kSuccess) {
    throw RunnerError(fmt::format("the QEMU board could not register with the firmware's status-code router "
                                  "(status 0x{:08X})",
                                  *console.routerStatus));
  }
  if (console.replayEnd && *console.replayEnd != "replayed") {
    throw RunnerError(fmt::format("the QEMU board could not read the reports: {} 0x{:08X}", *console.replayEnd,
                                  console.replayEndValue));
  }

  SimulationResult result;
  result.runner = "ovmf";
  result.scenario = scenario.source;
  // The board replays once the worker registers, and its Register answers
  // EFI_SUCCESS, which the module's entry then returns.
  result.start.registered = !console.reports.empty() || console.replayEnd.has_value();
  // The start-up has no records of its own: those before the replay were the firmware's.
  result.start.diagnostics = DiagnosticsOf(console.beforeReplay);
  // Leaving the record events out does not upset the others, since an index counts only within its
  // own kind.
  std::copy_if(console.beforeReplay.events.begin(), console.beforeReplay.events.end(),
               std::back_inserter(result.start.events),
               [](const StageEvent& event) { return event.kind != StageEvent::Kind::kRecord; });
  if (result.start.registered) {
    result.start.status = kSuccess;
    result.start.events.push_back({StageEvent::Kind::kResult, 0, std::nullopt});
  }
  // Default registers stand in for a clock line that did not come, so a short boot still gives a
  // complete result.
  result.start.clockBefore = console.clockBefore.value_or(ClockRegisters{});
  result.start.clockAfter = console.clockAfter.value_or(ClockRegisters{});
  result.clockAtEnd = console.clockEnd.value_or(ClockRegisters{});
  // Reports the boot did not get to are left out: with three planned and a boot that stopped in
  // the second before its result line, two are returned and the second has an empty result.
  for (std::size_t index = 0; index < plan.results.size() && index < console.reports.size(); index++) {
    // Starts from what the plan filled in and lays the console's findings over it; the planned
    // address stays when the board wrote none.
    ReportResult report = plan.results[index];
    const ReplayedOnBoard& replayed = console.reports[index];
    if (replayed.address) {
      report.address = *replayed.address;
    }
    report.result = replayed.result;
    report.records = replayed.records;
    report.diagnostics = DiagnosticsOf(replayed);
    report.events = replayed.events;
    result.reports.push_back(std::move(report));
  }
  // A boot cut short keeps the reports gathered so far. The flag exited tells the two causes
  // apart: QEMU ended by itself, where its own messages are quoted, or the time bound ran out.
  if (!booted.reached) {
    Fault fault;
    fault.kind = "runaway";
    fault.description =
        booted.exited ? "QEMU ended before the QEMU board had replayed every report: " + booted.qemuMessages
                      : fmt::format("the QEMU board had not replayed every report {} ms into the boot (the module, "
                                    "the board or the firmware did not get there)",
                                    machine.bound.count());
    fault.image = "QEMU";
    result.fault = fault;
    AttachLastAssertionToFault(result);
  }
  return result;
}

}  // namespace vorel::sim
