// Runs the real module image and the firmware image on the emulated machine.
//
//   machine::Board board(boardConfiguration);            // the device models
//   const auto images = PlatformImages::FromDirectory(imageDir);
//   PlatformOptions options;                              // firmware faults, policy, budget
//   std::vector<rendering::ReportRequest> reports = {...};  // the status codes to replay
//   const PlatformRun run = RunPlatform(board, images, options, reports);
//
// The firmware image's entry boots the substitute Foundation (with the faults of
// options.firmware), installs the event-log PPI and hooks the diagnostics
// listener as asked, calls the module's PeimEntryPoint, then replays each report
// through the reporter. The result has, for the start and for each report, what
// the call returned, the event records the log received, the diagnostics
// records the listener received (with their text), the deepest stack use and
// the instructions executed; and the fault that ended the run, if one did, with
// the assertion the listener received last before it. The board keeps the state
// of the machine afterwards (clock registers, port accesses, settings).
//
// EmulatedPlatform is the same run as an object that stays alive afterwards, for
// reading guest memory (the strings a message's arguments point at). It can also
// boot once and hold the machine after the start-up, then replay any reports
// from there, each replay the run a fresh boot with them would make (a fuzzer's
// many inputs at the cost of their reports alone).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Emulator/ControllerWindowDevice.h"
#include "Platform/Emulator/GuestFault.h"
#include "Platform/Emulator/Ia32Emulator.h"
#include "Platform/ImageFormat/ImageSource.h"
#include "Platform/ImageFormat/PeImage.h"
#include "Platform/DebugInfo/SymbolTable.h"
#include "Platform/Machine/Board.h"
#include "Platform/Rendering/DiagnosticText.h"
#include "Platform/Rendering/FirmwareLogs.h"
#include "Platform/Rendering/FunctionInstructions.h"
#include "Platform/Rendering/ReportRequest.h"
#include "Platform/Rendering/LogArrival.h"

namespace vorel::emulator {

struct ImageFiles {
  PeImage image;
  SymbolTable symbols;

  // The image from <directory> and its link map <directory>/<name>.map.
  static ImageFiles Load(const std::filesystem::path& directory, const std::string& name,
                         ImageSource source = ImageSource::kEfi);
  // The image alone, from <directory>/<name>.efi or, for kFfs, <name>.ffs.
  static PeImage LoadImage(const std::filesystem::path& directory, const std::string& name, ImageSource source);
};

struct PlatformImages {
  static constexpr const char* kModuleName = "VorelEventWorkerPei";
  static constexpr const char* kFirmwareName = "VorelPlatformFirmware";

  ImageFiles module;
  ImageFiles firmware;

  // The firmware image always from its .efi; the module from `moduleSource`.
  static PlatformImages FromDirectory(const std::filesystem::path& directory,
                                      ImageSource moduleSource = ImageSource::kEfi);
};

// The substitute firmware's faults and parts; all defaults: a working platform.
struct FirmwareOptions {
  bool handlerPpiAbsent = false;
  std::uint32_t registerStatus = 0;  // what Register answers
  std::uint32_t createHobStatus = 0;
  std::uint32_t getHobListStatus = 0;
  bool statusCodeServiceAbsent = false;
  std::uint32_t hobListCapacity = 0;  // 0: the whole buffer
  bool eventLogInstalled = true;
  std::uint32_t eventLogCapacity = 0;  // entries per stage; 0: all the log holds
  bool listenerHooked = true;
};

// What a dead loop meets: left alone, the run stops at its first pass and
// reports it; released, its variable is written after that many passes.
struct DeadLoopPolicy {
  bool release = false;
  std::uint64_t passesBeforeRelease = 1;
};

struct PlatformOptions {
  FirmwareOptions firmware;
  DeadLoopPolicy deadLoop;
  // For the whole run; a run that has not ended by then is a runaway.
  std::uint64_t instructionBudget = 200000000;
  // For each stage (the start, each report), as the native runner bounds each
  // call: its virtual time, and its instructions as the last resort for a loop
  // that touches no device. 0: no bound.
  machine::Picoseconds stageVirtualTime = 0;
  std::uint64_t stageInstructions = 0;
  // Each stage's module instructions by function (StageResult::moduleProfile).
  bool moduleProfile = true;
  // Spins on the time-stamp counter skip their passes, counted as run
  // (Ia32Emulator::SetSpinSkipping); off, the same run with every pass run.
  bool spinSkipping = true;
  // Called as each stage ends, with the stages ended so far (1: the start).
  std::function<void(std::size_t stages)> onStage;
};

struct StageResult {
  std::vector<rendering::LoggedRecord> records;            // what the event log received
  std::vector<rendering::LoggedRecord> diagnosticRecords;  // what the listener's log kept
  rendering::Diagnostics diagnostics;                      // those records read, their text filled in then
  std::uint32_t diagnosticsDropped = 0;  // records the full listener log could not keep
  std::uint32_t stackDepth = 0;          // deepest stack use during the stage, bytes from the top
  std::uint64_t instructions = 0;        // all of the stage, the firmware's included
  std::uint64_t moduleInstructions = 0;  // those inside the module's image
  std::uint64_t portAccesses = 0;        // on the board's port bus during the stage
  std::vector<rendering::FunctionInstructions> moduleProfile;  // the same by function, most first
  // When each log entry of the stage was kept, in order, and when the stage ended.
  std::vector<rendering::LogArrival> arrivals;
  std::uint64_t endPicoseconds = 0;
  // Port and window accesses made by the end of the stage, so a trace splits by stage.
  std::size_t portAccessesAtEnd = 0;
  std::size_t windowAccessesAtEnd = 0;
};

struct StartStage : StageResult {
  std::optional<std::uint32_t> status;  // PeimEntryPoint's result, when it returned
  std::uint32_t registeredCallbacks = 0;
};

struct ReportStage : StageResult {
  bool returned = false;                      // the report's call came back
  std::uint32_t reportStatus = 0;             // what ReportStatusCode answered
  std::optional<std::uint32_t> workerResult;  // the outermost callback's result
};

struct DeadLoopReport {
  DeadLoopRecord loop;
  std::optional<rendering::AssertionText> assertion;  // the listener's last assertion before it
};

struct PlatformRun {
  StartStage start;
  std::vector<ReportStage> reports;  // one per replayed report; the last may be cut by a fault
  std::optional<GuestFault> fault;
  std::optional<rendering::AssertionText> faultAssertion;
  std::vector<DeadLoopReport> deadLoops;
  ProcessorCounters counters;
  std::uint32_t deepestStack = 0;  // the whole run, Foundation included
  std::vector<WindowAccess> windowAccesses;

  bool Faulted() const { return fault.has_value(); }
};

class EmulatedPlatform {
 public:
  EmulatedPlatform(machine::Board& board, const PlatformImages& images, const PlatformOptions& options);
  ~EmulatedPlatform();
  EmulatedPlatform(const EmulatedPlatform&) = delete;
  EmulatedPlatform& operator=(const EmulatedPlatform&) = delete;

  // Once per platform: a board runs one boot.
  PlatformRun Run(const std::vector<rendering::ReportRequest>& reports);

  // Instead of Run: boots once and holds the whole machine (processor, memory,
  // devices) where the first report is about to be replayed, with room for
  // `mostReports` reports. A start-up that does not get there is refused.
  void BootAndHold(std::size_t mostReports);
  // From the held machine, each time: the run a boot with these reports (one
  // at least) makes; `change`, when given, is made to the rewound board first
  // (a setting the module reads anew, as the platform may change it).
  using BoardChange = std::function<void(machine::Board&)>;
  PlatformRun Replay(const std::vector<rendering::ReportRequest>& reports, const BoardChange& change = {});

  // Guest memory, for rendering::MemoryReader.
  bool ReadMemory(std::uint32_t address, std::uint8_t* bytes, std::size_t size) const;
  const Ia32Emulator& Processor() const { return cpu_; }
  // For hooks added before Run (a debugger, line coverage).
  Ia32Emulator& Processor() { return cpu_; }

 private:
  struct Stage;

  // What the platform has gathered of a run so far.
  struct Progress {
    std::uint64_t stageStartInstructions = 0;
    std::uint64_t stageStartModuleInstructions = 0;
    std::vector<std::uint64_t> stageStartModuleProfile;
    std::uint32_t deepestStack = 0;
    std::vector<StageResult> stages;  // in checkpoint order
    std::vector<rendering::LogArrival> arrivals;  // of the stage under way
    std::vector<DeadLoopReport> deadLoops;
  };

  void StartRun();
  void WriteFoundationConfiguration();
  // Lays the exchange out for `capacity` reports and places `reports` in it.
  void PlaceExchange(const std::vector<rendering::ReportRequest>& reports, std::size_t capacity);
  void OnLogArrival();
  void OnCheckpoint();
  DeadLoopDecision OnDeadLoop(const DeadLoopPass& pass);
  StageResult TakeStage();
  std::vector<rendering::FunctionInstructions> TakeModuleProfile();
  rendering::MemoryReader GuestMemory() const;
  void Collect(PlatformRun& run, const CallResult& call);

  machine::Board* board_;  // a part of the held machine; not owned
  PlatformOptions options_;
  Ia32Emulator cpu_;
  ControllerWindowDevice window_;
  const LoadedImage* module_ = nullptr;
  const LoadedImage* firmware_ = nullptr;
  bool ran_ = false;
  bool holdAtStart_ = false;  // BootAndHold's boot: pause once the start's stage is taken
  bool resumingHeld_ = false;  // a replay's first checkpoint is the one the machine paused at
  Progress progress_;

  // The machine as BootAndHold left it: the room it was booted with and its
  // parts, the processor, the board, the window's trace and the progress.
  struct HeldMachine {
    std::size_t mostReports = 0;
    machine::SavedParts<EmulatedPlatform, &EmulatedPlatform::cpu_, &EmulatedPlatform::board_,
                        &EmulatedPlatform::window_, &EmulatedPlatform::progress_>
        parts;
  };
  std::optional<HeldMachine> held_;
};

PlatformRun RunPlatform(machine::Board& board, const PlatformImages& images, const PlatformOptions& options,
                        const std::vector<rendering::ReportRequest>& reports);

}  // namespace vorel::emulator
