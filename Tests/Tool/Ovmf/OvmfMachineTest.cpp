// The module in a real firmware: QEMU's q35 PC under Debian's 32-bit OVMF, its
// PEI Foundation dispatching the module's firmware file. Two boots, each
// bounded in time and killed at its end: the default boot's reports give, on
// QEMU, the records the emulated and the native runs give, byte for byte, in
// the same calls and in the same order as the results (the qemu board's, on the
// modelled PC); and a firmware holding the module but not the board's PEIM
// still reaches the shell (the module waits for the handler PPI, harmlessly).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

#include "Tests/Tool/ProgramRun.h"
#include "Tools/vorel-ffs/PeiVolumeInsertion.h"
#include "Tools/vorel-sim/Ovmf/QemuBoot.h"

namespace vorel::sim::test {
namespace {

using nlohmann::json;

// Far above the few seconds a boot takes with TCG on a loaded 2-core machine.
constexpr std::chrono::seconds kBootBound{120};
// What the shell prints once it runs (it then waits 5 s for a key).
constexpr const char* kShellStarted = "startup.nsh";

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Each report's records (kind and bytes) and what the worker returned.
std::vector<std::pair<json, json>> RecordsOf(const ProgramRun& run) {
  const json document = json::parse(run.out);
  std::vector<std::pair<json, json>> reports;
  for (const json& report : document.at("reports")) {
    json records = json::array();
    for (const json& record : report.at("records")) {
      records.push_back({record.at("kind"), record.at("bytes")});
    }
    reports.emplace_back(records, report.at("result"));
  }
  return reports;
}

// Each stage's events (the start-up, then every report) without their times,
// and its assertions; without messages, which only the modelled PC has (its
// controller sets a print level; QEMU's settings read 0xFF, print level 0).
std::vector<json> TimelinesOf(const json& document) {
  std::vector<json> timelines;
  const auto add = [&timelines](const json& stage) {
    json timeline = json::array();
    for (json event : stage.at("events")) {
      if (event.at("kind") != "message") {
        event.erase("picoseconds");
        timeline.push_back(std::move(event));
      }
    }
    timelines.push_back({{"events", timeline}, {"assertions", stage.at("assertions")}});
  };
  add(document.at("start"));
  for (const json& report : document.at("reports")) {
    add(report);
  }
  return timelines;
}

// The default boot with its clock set to the start of its minute. Records keep
// the minute, not the second, and QEMU's clock runs while the firmware boots (a
// few seconds before the reports are made): from 09:26:53 a slow machine could
// see the minute turn. From 09:26:00 it has the whole minute.
std::string DefaultBootAtTheStartOfItsMinute() {
  std::ifstream stream(ShippedScenario("default-boot.toml"));
  std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  const std::string time = "time = 2024-03-14T09:26:53";
  const std::size_t at = text.find(time);
  EXPECT_NE(at, std::string::npos) << "the default boot's clock is no longer " << time;
  if (at != std::string::npos) {
    text.replace(at, time.size(), "time = 2024-03-14T09:26:00");
  }
  return WriteTemporaryScenario("default-boot-at-minute.toml", text);
}

// The scenario's records, results and each stage's events in order (times and
// messages aside) on QEMU are those of the qemu board on the modelled PC:
// emulated, and natively from the native build made for that board.
void ExpectTheModelledRunsOf(const std::string& scenario, const ProgramRun& ovmf) {
  const std::vector<std::pair<json, json>> onQemu = RecordsOf(ovmf);
  const std::vector<json> timelineOnQemu = TimelinesOf(json::parse(ovmf.out));
  const std::vector<ToolProgram> modelledRuns = {{"emulated", VOREL_EMULATED_SIM}, {"native", VOREL_NATIVE_QEMU_SIM}};
  for (const ToolProgram& program : modelledRuns) {
    SCOPED_TRACE(program.name);
    ASSERT_TRUE(std::filesystem::exists(program.path)) << program.path << " is not built";
    const ProgramRun modelled = RunProgram(program.path, {"--board", "qemu", "--json", scenario});
    ASSERT_EQ(modelled.exitStatus, 0) << modelled.err;
    const std::vector<std::pair<json, json>> expected = RecordsOf(modelled);
    ASSERT_EQ(expected.size(), onQemu.size());
    for (std::size_t index = 0; index < expected.size(); index++) {
      SCOPED_TRACE("report " + std::to_string(index + 1));
      EXPECT_EQ(onQemu[index].first, expected[index].first) << "records, time stamps included";
      EXPECT_EQ(onQemu[index].second, expected[index].second) << "the worker's result";
    }
    const std::vector<json> expectedTimeline = TimelinesOf(json::parse(modelled.out));
    ASSERT_EQ(expectedTimeline.size(), timelineOnQemu.size());
    for (std::size_t stage = 0; stage < expectedTimeline.size(); stage++) {
      EXPECT_EQ(timelineOnQemu[stage], expectedTimeline[stage])
          << (stage == 0 ? "the start-up's" : "report " + std::to_string(stage) + "'s")
          << " events in the same order, and the same assertions";
    }
  }
}

TEST(OvmfMachineTest, TheDefaultBootsRecordsOnQemuAreTheEmulatedAndNativeRunsRecords) {
  const std::string scenario = DefaultBootAtTheStartOfItsMinute();
  const ProgramRun ovmf = RunProgram(VOREL_EMULATED_SIM, {"--machine", "ovmf", "--json", scenario});
  ASSERT_EQ(ovmf.exitStatus, 0) << ovmf.err;
  const json document = json::parse(ovmf.out);
  EXPECT_EQ(document.at("runner"), "ovmf");
  EXPECT_TRUE(document.at("start").at("registered").get<bool>()) << "the real Foundation dispatched the module";
  EXPECT_TRUE(document.at("machine").is_null()) << "QEMU's selectors are not read back, so none are shown";
  const std::vector<std::pair<json, json>> onQemu = RecordsOf(ovmf);
  ASSERT_EQ(onQemu.size(), 9u) << "every report of the default boot was replayed";
  std::size_t records = 0;
  for (const auto& report : onQemu) {
    records += report.first.size();
  }
  EXPECT_EQ(records, 8u) << "the records arrived";
  for (const json& stage : {document.at("start"), document.at("reports").at(0), document.at("reports").at(6)}) {
    ASSERT_FALSE(stage.at("events").empty()) << stage;
    for (const json& event : stage.at("events")) {
      EXPECT_TRUE(event.at("picoseconds").is_null()) << "QEMU keeps no virtual time: " << event;
    }
  }

  ExpectTheModelledRunsOf(scenario, ovmf);
}

// An assertion the worker raises before it logs its record comes before the
// record on QEMU too: the board writes the module's diagnostics records to the
// console as the router hands them over, in order with the event records.
TEST(OvmfMachineTest, AssertionsOnQemuComeWhereTheEmulatedAndNativeRunsHaveThem) {
  const std::string scenario = std::string(VOREL_OVMF_TEST_DIR) + "/assertions-before-records.toml";
  const ProgramRun ovmf = RunProgram(VOREL_EMULATED_SIM, {"--machine", "ovmf", "--json", scenario});
  ASSERT_EQ(ovmf.exitStatus, 0) << ovmf.err;
  const json reports = json::parse(ovmf.out).at("reports");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].at("events"), json::parse(R"([{"picoseconds": null, "kind": "assertion", "index": 0},
      {"picoseconds": null, "kind": "record", "index": 0},
      {"picoseconds": null, "kind": "result", "status": "EFI_SUCCESS"}])"));
  EXPECT_EQ(reports[1].at("assertions").at(0).at("expression"), "VorelEventCodeData.DataHeader.Size == 0");
  ExpectTheModelledRunsOf(scenario, ovmf);
}

TEST(OvmfMachineTest, AFirmwareWithTheModuleButNotTheBoardsPeimStillReachesTheShell) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "vorel-ovmf-without-board";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const ffs::PeiVolumeInsertion patched = ffs::InsertIntoPeiVolume(
      ReadBytes(VOREL_OVMF_CODE),
      {{"VorelEventWorkerPei.ffs", ReadBytes(std::filesystem::path(VOREL_IMAGE_DIR) / "qemu" / "VorelEventWorkerPei.ffs")}});
  {
    std::ofstream out(folder / "code.fd", std::ios::binary);
    out.write(reinterpret_cast<const char*>(patched.flash.data()), static_cast<std::streamsize>(patched.flash.size()));
  }
  QemuBoot boot;
  boot.firmwareCode = folder / "code.fd";
  boot.firmwareVariables = VOREL_OVMF_VARS;
  boot.folder = folder;
  boot.untilSerialShows = kShellStarted;
  boot.bound = kBootBound;
  const QemuBootResult booted = BootQemu(boot);
  EXPECT_TRUE(booted.reached) << "serial port:\n" << booted.serial << "\nQEMU:\n" << booted.qemuMessages;
  EXPECT_EQ(booted.debugConsole.find("vorel-"), std::string::npos) << "no board, so no record: " << booted.debugConsole;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vorel::sim::test

namespace vorel::sim::test {
namespace {

// What the machine needs and does not find is said, with exit status 3 (the
// runner could not run); the native program has no ovmf machine at all (2).
TEST(OvmfMachineProgramTest, AMissingPartOfTheMachineIsNamedAndNothingRuns) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> environment;
    int exitStatus;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no QEMU", VOREL_EMULATED_SIM, {"VOREL_QEMU=/nonexistent/qemu-system-i386"}, 3, "cannot start /nonexistent/qemu"},
      {"no firmware image", VOREL_EMULATED_SIM, {"VOREL_OVMF_CODE=/nonexistent/code.fd"}, 3, "cannot read /nonexistent/code.fd"},
      {"no qemu board images", VOREL_EMULATED_SIM, {"VOREL_IMAGE_DIR=/nonexistent"}, 3,
       "cannot read /nonexistent/VorelEventWorkerPei.ffs"},
      {"the native program", VOREL_NATIVE_SIM, {}, 2, "--machine ovmf boots QEMU, which vorel-sim does"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!std::filesystem::exists(c.program)) {
      continue;  // the native build is not there
    }
    std::vector<std::string> arguments = c.environment;
    arguments.insert(arguments.end(), {c.program, "--machine", "ovmf"});
    const ProgramRun run = RunProgram("/usr/bin/env", arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace vorel::sim::test
