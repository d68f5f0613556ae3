// Fuzz target of the real image under emulation: VorelEventWorkerPei.efi boots
// once per board and is held after its start-up; each input rewinds a board
// there and replays its reports (ImageFuzzCase.h). The module's basic blocks
// feed libFuzzer's extra counters. A guest fault of any kind (an unmapped
// access, an undefined instruction, a stage that outlasts its virtual-time
// bound, the target's timeout) is a crash that names its symbol and offset, and
// so is a record the event log receives that is longer than a record can be or
// whose Length does not match its size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Platform/Rendering/EventRecordView.h"
#include "RecordLayout.h"
#include "Tests/Fuzz/Image/ImageFuzzCase.h"

namespace {

constexpr std::size_t kCoverageCounters = 8192;
constexpr std::size_t kLongestRecord = EVENT_RECORD_TAG_SIZE + EVENT_HEADER_SIZE + EVENT_RECORD_MAXIMUM_DATA;

// libFuzzer reads these after every input, as it reads its own counters.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t moduleBlocks[kCoverageCounters];

[[noreturn]] void Crash(const char* what, std::size_t stage) {
  std::fprintf(stderr, "%s (stage %zu: 0 the start-up, N report N)\n", what, stage);
  std::abort();
}

void CheckRecords(const vorel::emulator::StageResult& stage, std::size_t number) {
  for (const vorel::rendering::LoggedRecord& record : stage.records) {
    if (record.bytes.size() > kLongestRecord) {
      Crash("a record longer than 258 bytes", number);
    }
    const vorel::rendering::EventRecordView view = vorel::rendering::ReadEventRecord(record.bytes);
    if (!view.header) {
      Crash("a record shorter than its tag and header", number);
    }
    if (view.header->length != record.bytes.size() - EVENT_RECORD_TAG_SIZE) {
      Crash("a record whose Length is not its size less the tag", number);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vorel::fuzz::HeldImageMachines machines(vorel::fuzz::ImageFuzzImages(), moduleBlocks);
  const vorel::emulator::PlatformRun run = machines.Run(vorel::fuzz::DecodeImageFuzzInput(data, size));
  if (run.Faulted()) {
    std::fprintf(stderr, "%s", run.fault->Describe().c_str());
    Crash("guest fault", run.reports.size());
  }
  CheckRecords(run.start, 0);
  for (std::size_t report = 0; report < run.reports.size(); report++) {
    CheckRecords(run.reports[report], report + 1);
  }
  return 0;
}
