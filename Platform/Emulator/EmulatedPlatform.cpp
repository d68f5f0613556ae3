/*
 * Boots the firmware image with the module in the emulator and turns what happens into a
 * PlatformRun. StartRun and PlaceExchange fill guest memory before the firmware's entry is called;
 * while it runs, the hooks set by the constructor gather stages, log arrivals and dead loops in
 * progress_, and Collect joins these with the results the guest wrote. Run does this once from
 * start to end. BootAndHold instead pauses after the module's start and saves the machine, and
 * each Replay restores it, places other reports and resumes.
 */
#include "Platform/Emulator/EmulatedPlatform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

#include "Platform/Emulator/EmulatorError.h"
#include "Platform/ImageFormat/FirmwareFile.h"
#include "Platform/Emulator/GuestLayout.h"
#include "Platform/Firmware/FirmwareImageEntry.h"
#include "Platform/Firmware/PeiFoundationConfiguration.h"

namespace vorel::emulator {

namespace {

constexpr const char* kCheckpointSymbol = "FirmwareImageCheckpoint";
constexpr const char* kLogArrivalSymbol = "FirmwareLogArrival";
// At a function's first instruction its first argument lies above the return address.
constexpr std::uint32_t kFirstArgumentOffset = 4;
constexpr const char* kEventLogSymbol = "gEventLog";
constexpr const char* kDiagnosticLogSymbol = "gDiagnosticLog";
constexpr const char* kFoundationConfigurationSymbol = "gPeiFoundationConfiguration";
constexpr std::uint32_t kPayloadAlignment = 8;
// The firmware image is loaded first, the module second.
constexpr std::size_t kModuleIndex = 1;
// Stage 0 is the Foundation's boot, 1 the module's start, 2 + i report i.
constexpr std::size_t kStartStage = 1;

// The host's bytes of T go to the guest as they are, so T must be trivially copyable and laid out
// as the guest expects it.
template <typename T>
void WriteStruct(UnicornEngine& engine, std::uint32_t address, const T& value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  engine.Write(address, bytes);
}

template <typename T>
T ReadStruct(const UnicornEngine& engine, std::uint32_t address) {
  const std::vector<std::uint8_t> bytes = engine.Read(address, sizeof(T));
  T value;
  std::memcpy(&value, bytes.data(), sizeof(T));
  return value;
}

// With an alignment of 8, 13 becomes 16, while 16 and 0 stay as they are.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

}  // namespace

PeImage ImageFiles::LoadImage(const std::filesystem::path& directory, const std::string& name, ImageSource source) {
  const std::string imageName = name + ".efi";
  return source == ImageSource::kFfs ? FirmwareFile::FromFile(directory / (name + ".ffs")).Image(imageName)
                                     : PeImage::FromFile(directory / imageName);
}

ImageFiles ImageFiles::Load(const std::filesystem::path& directory, const std::string& name, ImageSource source) {
  // The symbols come from the map file in the directory even when the image is taken out of an
  // .ffs file, so both files must belong to the same build.
  return {LoadImage(directory, name, source), SymbolTable::FromMapFile(directory / (name + ".map"))};
}

PlatformImages PlatformImages::FromDirectory(const std::filesystem::path& directory, ImageSource moduleSource) {
  return {ImageFiles::Load(directory, kModuleName, moduleSource), ImageFiles::Load(directory, kFirmwareName)};
}

EmulatedPlatform::EmulatedPlatform(machine::Board& board, const PlatformImages& images, const PlatformOptions& options)
    : board_(&board), options_(options), cpu_(board.bus, board.clock, board.tsc), window_(board.managementController, board.clock) {
  // The order of these two loads must agree with kModuleIndex; swapped, the stages would report
  // the firmware's instructions as the module's.
  firmware_ = &cpu_.LoadImage(images.firmware.image, images.firmware.symbols, kFirmwareImageBase);
  module_ = &cpu_.LoadImage(images.module.image, images.module.symbols, kModuleImageBase);
  cpu_.MapMemory(kExchangeBase, kExchangeSize, UC_PROT_READ | UC_PROT_WRITE);
  cpu_.MapDevice(kControllerWindowBase, machine::ManagementController::kSettingsSize, window_);
  // The controller model and the mapping above must be given the same base, so change them
  // together.
  board_->managementController.SetWindowBase(kControllerWindowBase);
  // This hook and the handlers below capture `this`, so the platform must stay at its address for
  // as long as cpu_ can call them.
  cpu_.AddCodeHook(firmware_->RequireSymbol(kCheckpointSymbol), [this] { OnCheckpoint(); });
  cpu_.AddCodeHook(firmware_->RequireSymbol(kLogArrivalSymbol), [this] { OnLogArrival(); });
  cpu_.SetDeadLoopHandler([this](const DeadLoopPass& pass) { return OnDeadLoop(pass); });
  cpu_.SetStageBounds(options.stageVirtualTime, options.stageInstructions);
  cpu_.SetSpinSkipping(options.spinSkipping);
}

EmulatedPlatform::~EmulatedPlatform() = default;

bool EmulatedPlatform::ReadMemory(std::uint32_t address, std::uint8_t* bytes, std::size_t size) const {
  return cpu_.Engine().TryRead(address, std::span(bytes, size));
}

// Fills the firmware's own global, found by its symbol, and so has to run before the firmware's
// entry is called. Fields not set here are zero.
void EmulatedPlatform::WriteFoundationConfiguration() {
  const FirmwareOptions& firmware = options_.firmware;
  PEI_FOUNDATION_CONFIGURATION configuration{};
  configuration.HandlerPpiAbsent = firmware.handlerPpiAbsent ? 1 : 0;
  configuration.RegisterStatus = firmware.registerStatus;
  configuration.CreateHobStatus = firmware.createHobStatus;
  configuration.GetHobListStatus = firmware.getHobListStatus;
  configuration.StatusCodeServiceAbsent = firmware.statusCodeServiceAbsent ? 1 : 0;
  configuration.HobListCapacity = firmware.hobListCapacity;
  WriteStruct(cpu_.Engine(), firmware_->RequireSymbol(kFoundationConfigurationSymbol), configuration);
}

// The block, the results, the reports, their results and the payloads, one
// after the other in the exchange area.
void EmulatedPlatform::PlaceExchange(const std::vector<rendering::ReportRequest>& reports, std::size_t capacity) {
  const auto count = static_cast<std::uint32_t>(reports.size());
  // The arrays are sized by the capacity, not by the number of reports, so a replay with fewer
  // reports finds them at the addresses the boot was given. With room for 4 and 2 reports placed,
  // ReportResults still starts after 4 entries. The capacity must be at least the number of
  // reports, or the arrays would overlap.
  const auto room = static_cast<std::uint32_t>(capacity);
  FIRMWARE_IMAGE_BLOCK block{};
  block.Signature = FIRMWARE_IMAGE_BLOCK_SIGNATURE;
  block.ModuleEntry = module_->entry;
  block.InstallEventLog = options_.firmware.eventLogInstalled ? 1 : 0;
  block.EventLogCapacity = options_.firmware.eventLogCapacity;
  block.HookListener = options_.firmware.listenerHooked ? 1 : 0;
  block.ReportCount = count;
  block.Results = kExchangeBase + sizeof(FIRMWARE_IMAGE_BLOCK);  // written by StartRun
  block.Reports = block.Results + sizeof(FIRMWARE_IMAGE_RESULTS);
  block.ReportResults = block.Reports + room * sizeof(FIRMWARE_IMAGE_REPORT);
  std::uint32_t payload = AlignUp(block.ReportResults + room * sizeof(FIRMWARE_IMAGE_REPORT_RESULT), kPayloadAlignment);

  // The sum is kept in 64 bits and counts each payload with its padding, 13 bytes as 16. It is
  // checked before the first write, so a set of reports that does not fit leaves guest memory
  // unchanged.
  std::uint64_t needed = payload - kExchangeBase;
  for (const rendering::ReportRequest& report : reports) {
    needed += AlignUp(static_cast<std::uint32_t>(report.payload.size()), kPayloadAlignment);
  }
  if (needed > kExchangeSize) {
    throw EmulatorError("the reports and their payloads need " + std::to_string(needed) +
                        " bytes, more than the exchange area's " + std::to_string(kExchangeSize));
  }

  UnicornEngine& engine = cpu_.Engine();
  WriteStruct(engine, kExchangeBase, block);
  for (std::uint32_t index = 0; index < count; index++) {
    const rendering::ReportRequest& report = reports[index];
    FIRMWARE_IMAGE_REPORT entry{};
    entry.Request = report;
    entry.Payload = payload;
    entry.PayloadLength = static_cast<std::uint32_t>(report.payload.size());
    WriteStruct(engine, block.Reports + index * sizeof(FIRMWARE_IMAGE_REPORT), entry);
    // Cleared results make a report the guest never gets to read as not returned in Collect.
    WriteStruct(engine, block.ReportResults + index * sizeof(FIRMWARE_IMAGE_REPORT_RESULT), FIRMWARE_IMAGE_REPORT_RESULT{});
    engine.Write(payload, report.payload);
    // An empty payload takes no room, so the next one gets the same address.
    payload += AlignUp(entry.PayloadLength, kPayloadAlignment);
  }
}

rendering::MemoryReader EmulatedPlatform::GuestMemory() const {
  // The reader holds `this` and must not outlive the platform.
  return [this](std::uint32_t address, std::uint8_t* bytes, std::size_t size) { return ReadMemory(address, bytes, size); };
}

// What the logs hold and the stack shows since the last checkpoint. Everything
// below the live stack pointer is free, so the pattern goes back there and the
// next stage is measured on its own.
StageResult EmulatedPlatform::TakeStage() {
  StageResult stage;
  const rendering::MemoryReader memory = GuestMemory();
  const std::uint32_t diagnosticLog = firmware_->RequireSymbol(kDiagnosticLogSymbol);
  stage.records = rendering::ReadEventLog(firmware_->RequireSymbol(kEventLogSymbol), memory);
  stage.diagnosticRecords = rendering::ReadDiagnosticLog(diagnosticLog, memory);
  stage.diagnostics = rendering::DecodeDiagnostics(stage.diagnosticRecords, memory);
  stage.diagnosticsDropped = rendering::DiagnosticsDropped(diagnosticLog, memory);
  stage.arrivals = std::move(progress_.arrivals);
  // A moved-from vector has no specified content, so it is cleared for the next stage to start
  // with no arrivals.
  progress_.arrivals.clear();
  stage.endPicoseconds = board_->clock.Now();
  stage.stackDepth = cpu_.Stack().MeasureAndRefill(cpu_.Engine().Register(UC_X86_REG_ESP));
  // The counters run on through the whole call, and a stage is the difference from the mark left
  // by the one before: with a mark of 1000 and a count of 1750 it ran 750 instructions, and the
  // mark moves to 1750.
  stage.instructions = cpu_.Counters().instructions - progress_.stageStartInstructions;
  progress_.stageStartInstructions = cpu_.Counters().instructions;
  stage.moduleInstructions = cpu_.InstructionsIn(kModuleIndex) - progress_.stageStartModuleInstructions;
  progress_.stageStartModuleInstructions = cpu_.InstructionsIn(kModuleIndex);
  if (options_.moduleProfile) {
    stage.moduleProfile = TakeModuleProfile();
  }
  progress_.deepestStack = std::max(progress_.deepestStack, stage.stackDepth);
  stage.portAccessesAtEnd = board_->bus.Accesses().size();
  stage.windowAccessesAtEnd = window_.Accesses().size();
  // The last entry is the previous stage only because callers push the result after this method
  // returns. If that stage ended at 40 accesses and the bus now holds 55, this one made 15.
  const std::size_t before = progress_.stages.empty() ? 0 : progress_.stages.back().portAccessesAtEnd;
  stage.portAccesses = stage.portAccessesAtEnd - before;
  return stage;
}

std::vector<rendering::FunctionInstructions> EmulatedPlatform::TakeModuleProfile() {
  const std::vector<std::uint64_t>& counts = cpu_.InstructionsBySymbol(kModuleIndex);
  const std::vector<Symbol>& symbols = module_->symbols.Symbols();
  // On the first stage the marks are empty and grow to zeros, so everything counted so far belongs
  // to that stage.
  progress_.stageStartModuleProfile.resize(counts.size(), 0);
  std::vector<rendering::FunctionInstructions> profile;
  for (std::size_t index = 0; index < counts.size(); index++) {
    if (const std::uint64_t spent = counts[index] - progress_.stageStartModuleProfile[index]; spent != 0) {
      // The counts have one slot more than there are symbols, and that last slot has no name to
      // look up.
      profile.push_back({index < symbols.size() ? symbols[index].name : "(before the first symbol)", spent, std::nullopt});
    }
  }
  progress_.stageStartModuleProfile = counts;
  // The sort is stable, so functions with equal counts keep the order of the symbol table and the
  // profile comes out the same on each run.
  std::stable_sort(profile.begin(), profile.end(),
                   [](const auto& left, const auto& right) { return left.instructions > right.instructions; });
  return profile;
}

void EmulatedPlatform::OnLogArrival() {
  // The argument's offset from ESP holds only at the function's first instruction, before its
  // prologue pushes anything.
  const std::uint32_t stack = cpu_.Engine().Register(UC_X86_REG_ESP);
  progress_.arrivals.push_back({board_->clock.Now(), cpu_.Engine().Read32(stack + kFirstArgumentOffset)});
}

void EmulatedPlatform::OnCheckpoint() {
  // The pause leaves the machine at this same hooked instruction, so resuming fires the hook
  // again. Without the flag the start stage would be recorded twice and every report would be
  // shifted by one stage.
  if (resumingHeld_) {
    resumingHeld_ = false;  // the held machine resumes here: its stage was taken before it paused
    return;
  }
  progress_.stages.push_back(TakeStage());
  if (options_.onStage) {
    options_.onStage(progress_.stages.size());
  }
  // Each stage gets fresh time and instruction bounds, so a long boot does not use up those of the
  // reports.
  cpu_.StartStage();
  // Two stages recorded means the boot and the module's start are over and no report has run yet.
  // The flag is dropped first, so the pause is asked for once.
  if (holdAtStart_ && progress_.stages.size() == kStartStage + 1) {
    holdAtStart_ = false;
    cpu_.PauseCall();
  }
}

DeadLoopDecision EmulatedPlatform::OnDeadLoop(const DeadLoopPass& pass) {
  // A first pass marks a new loop, so progress_.deadLoops gets one entry per loop, in the order in
  // which cpu_ records them; Collect pairs the two lists by index. The log is read now, while the
  // assertion that led here is still the last one.
  if (pass.pass == 1) {
    DeadLoopReport report;
    const rendering::MemoryReader memory = GuestMemory();
    const std::vector<rendering::LoggedRecord> records =
        rendering::ReadDiagnosticLog(firmware_->RequireSymbol(kDiagnosticLogSymbol), memory);
    report.assertion = rendering::LastAssertion(rendering::DecodeDiagnostics(records, memory));
    progress_.deadLoops.push_back(std::move(report));
  }
  if (!options_.deadLoop.release) {
    return DeadLoopDecision::kStop;
  }
  // With passesBeforeRelease at 3, passes 1 and 2 go on and the third releases the loop; 0 and 1
  // both release it on the first pass.
  return pass.pass >= options_.deadLoop.passesBeforeRelease ? DeadLoopDecision::kRelease : DeadLoopDecision::kKeepLooping;
}

void EmulatedPlatform::Collect(PlatformRun& run, const CallResult& call) {
  const auto block = ReadStruct<FIRMWARE_IMAGE_BLOCK>(cpu_.Engine(), kExchangeBase);
  const auto results = ReadStruct<FIRMWARE_IMAGE_RESULTS>(cpu_.Engine(), block.Results);
  // The firmware's entry returns zero on success, so any other value means there are no stages
  // worth reporting.
  if (call.Returned() && *call.value != 0) {
    throw EmulatorError("the firmware image could not boot its Foundation (entry status " + std::to_string(*call.value) +
                        ", Foundation status " + std::to_string(results.FoundationStatus) + ")");
  }
  if (call.fault) {
    progress_.stages.push_back(TakeStage());  // the stage the fault cut short
    run.fault = call.fault;
  }

  // A fault during the boot leaves only stage 0, and run.start then keeps its initial values. The
  // cast assigns just the measured part of the stage; the status and callbacks are filled in below
  // from the guest's results.
  if (progress_.stages.size() > kStartStage) {
    static_cast<StageResult&>(run.start) = progress_.stages[kStartStage];
  }
  if (results.StartReturned != 0) {
    run.start.status = results.StartStatus;
  }
  run.start.registeredCallbacks = results.Registered;
  // The loop follows the stages reached, not the reports asked for, so a run cut short gives fewer
  // entries, the last of them with returned false if the fault came inside the report. Stage 2
  // reads result 0, stage 3 result 1.
  for (std::size_t stage = kStartStage + 1; stage < progress_.stages.size(); stage++) {
    const std::uint32_t index = static_cast<std::uint32_t>(stage - kStartStage - 1);
    const auto replayed = ReadStruct<FIRMWARE_IMAGE_REPORT_RESULT>(
        cpu_.Engine(), block.ReportResults + index * sizeof(FIRMWARE_IMAGE_REPORT_RESULT));
    ReportStage report;
    static_cast<StageResult&>(report) = progress_.stages[stage];
    report.returned = replayed.Returned != 0;
    report.reportStatus = replayed.ReportStatus;
    if (replayed.WorkerReturned != 0) {
      report.workerResult = replayed.WorkerResult;
    }
    run.reports.push_back(std::move(report));
  }

  if (run.fault) {
    // The list cannot be empty here, as the stage cut short by the fault was pushed above.
    run.faultAssertion = rendering::LastAssertion(progress_.stages.back().diagnostics);
  }
  for (std::size_t index = 0; index < progress_.deadLoops.size() && index < cpu_.DeadLoops().size(); index++) {
    progress_.deadLoops[index].loop = cpu_.DeadLoops()[index];
  }
  run.deadLoops = progress_.deadLoops;
  run.counters = cpu_.Counters();
  run.deepestStack = progress_.deepestStack;
  run.windowAccesses = window_.Accesses();
}

void EmulatedPlatform::StartRun() {
  if (ran_) {
    throw EmulatorError("a platform runs one boot; make a new one for the next");
  }
  // Set before anything is written, so an attempt that fails later also uses up the platform.
  ran_ = true;
  WriteFoundationConfiguration();
  // This is the address PlaceExchange stores in block.Results. The results are cleared here and
  // not there because Replay calls PlaceExchange after the module's start, and clearing them then
  // would lose the start status Collect reads.
  WriteStruct(cpu_.Engine(), kExchangeBase + sizeof(FIRMWARE_IMAGE_BLOCK), FIRMWARE_IMAGE_RESULTS{});
}

PlatformRun EmulatedPlatform::Run(const std::vector<rendering::ReportRequest>& reports) {
  StartRun();
  PlaceExchange(reports, reports.size());
  const std::uint32_t arguments[] = {kExchangeBase};
  const CallResult call = cpu_.Call(firmware_->entry, arguments, options_.instructionBudget);
  PlatformRun run;
  Collect(run, call);
  return run;
}

void EmulatedPlatform::BootAndHold(std::size_t mostReports) {
  if (mostReports == 0) {
    throw EmulatorError("a held machine needs room for one report at least");
  }
  // Tracking begins before any guest code runs, so it covers the stores of the whole boot.
  cpu_.TrackGuestStores();
  StartRun();
  // Placeholders, never replayed: the boot checks the block as it checks one with reports.
  PlaceExchange(std::vector<rendering::ReportRequest>(mostReports), mostReports);
  holdAtStart_ = true;
  const std::uint32_t arguments[] = {kExchangeBase};
  const CallResult call = cpu_.Call(firmware_->entry, arguments, options_.instructionBudget);
  // Without a pause the boot ended early. Collect is called for its fault and throws by itself
  // when the entry returned a failure status.
  if (!call.paused) {
    PlatformRun run;
    Collect(run, call);
    throw EmulatorError(run.fault ? "the start-up faulted before the first report: " + run.fault->Describe()
                                  : std::string("the boot ended before the first report"));
  }
  // The parts are saved from the paused platform, so a replay starts at the checkpoint before the
  // first report.
  held_ = HeldMachine{mostReports, decltype(HeldMachine::parts)(*this)};
}

PlatformRun EmulatedPlatform::Replay(const std::vector<rendering::ReportRequest>& reports, const BoardChange& change) {
  if (!held_) {
    throw EmulatorError("no machine is held: BootAndHold first");
  }
  if (reports.empty()) {
    throw EmulatorError("a replay needs one report at least; a boot without any is Run's");
  }
  if (reports.size() > held_->mostReports) {
    throw EmulatorError(std::to_string(reports.size()) + " reports, more than the " +
                        std::to_string(held_->mostReports) + " the held machine has room for");
  }
  // The order matters: restoring comes first, since it would undo the board change and the new
  // reports if it came after them. held_ is kept, so the same machine can be replayed again and
  // again.
  held_->parts.RestoreTo(*this);
  if (change) {
    change(*board_);
  }
  // Passing the held capacity keeps the arrays where the boot's block put them, even with fewer
  // reports.
  PlaceExchange(reports, held_->mostReports);
  resumingHeld_ = true;
  PlatformRun run;
  Collect(run, cpu_.Resume());
  return run;
}

PlatformRun RunPlatform(machine::Board& board, const PlatformImages& images, const PlatformOptions& options,
                        const std::vector<rendering::ReportRequest>& reports) {
  // The platform lasts for this one boot, while the board belongs to the caller and keeps the
  // state the run leaves in it.
  EmulatedPlatform platform(board, images, options);
  return platform.Run(reports);
}

}  // namespace vorel::emulator
