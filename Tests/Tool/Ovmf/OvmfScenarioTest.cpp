// What of a scenario the ovmf machine takes: the reports and the clock's time,
// on a platform as the default scenario describes it; every part that asks for
// hardware QEMU does not model is named and refused, and so is every run
// option the machine has not.
#include <gtest/gtest.h>

#include "Tools/vorel-sim/Ovmf/OvmfRunner.h"
#include "Tools/vorel-sim/ScenarioParser.h"

namespace vorel::sim::test {
namespace {

TEST(OvmfScenarioTest, TheDefaultBootAndPlainReportsAreTaken) {
  EXPECT_EQ(PartQemuLacks(LoadScenario(std::string(VOREL_SCENARIO_DIR) + "/default-boot.toml")), std::nullopt);
  // Sets nothing but the clock's time and one report's value, so whatever the scenario leaves out
  // must parse to defaults that also count as nothing lacking.
  EXPECT_EQ(PartQemuLacks(ParseScenario("[clock]\ntime = 1999-12-31T23:59:58\n[[report]]\nvalue = 1\n", "plain.toml")),
            std::nullopt);
}

TEST(OvmfScenarioTest, EveryPartQemuLacksIsNamed) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[clock]\nformat = \"binary-12h\"\n", "[clock] format"},
      {"[clock]\nvalid = false\n", "[clock] valid"},
      {"[controller]\nwindow = \"absent\"\n", "[controller]"},
      {"[controller]\nsettings = { \"0x275\" = 0 }\n", "[controller]"},
      {"[cmos]\nassert_action = 2\n", "[cmos]"},
      {"[acpi_timer]\nrunning = false\n", "[acpi_timer]"},
      {"[firmware]\nstatus_code_handler = \"absent\"\n", "[firmware]"},
      {"[[report]]\nvalue = 1\naddress = 0x1000\n", "[[report]] at line 1: address"},
  };
  for (const auto& [text, part] : cases) {
    SCOPED_TRACE(text);
    const std::optional<std::string> lacking = PartQemuLacks(ParseScenario(text, "part.toml"));
    // Fatal, since the next line dereferences the optional; a failure here also skips the
    // remaining cases.
    ASSERT_TRUE(lacking);
    // rfind from position 0 can match only at the start, so this is a prefix test and further
    // detail may follow the name.
    EXPECT_EQ(lacking->rfind(part, 0), 0u) << *lacking;
  }
}

TEST(OvmfScenarioTest, RunOptionsTheMachineHasNotAreRefusedBeforeAnythingRuns) {
  const Scenario scenario = ParseScenario("[[report]]\nvalue = 1\n", "plain.toml");
  // Neither path exists, so a run that got past the refusals would find nothing to boot.
  OvmfMachine nowhere;
  nowhere.qemu = "/nonexistent/qemu";
  nowhere.boardImages = "/nonexistent";
  RunOptions ovmf;
  ovmf.machine = Machine::kOvmf;
  // Five copies of the plain ovmf options, each then changed in one field; a new case needs the
  // count raised, or its index falls outside the vector.
  std::vector<std::pair<std::string, RunOptions>> cases(5, {"", ovmf});
  cases[0].first = "--trace-io";
  cases[0].second.traceIo = true;
  cases[1].first = "--profile";
  cases[1].second.profile = true;
  cases[2].first = "--image-from";
  cases[2].second.imageFrom = emulator::ImageSource::kFfs;
  cases[3].first = "--gdb";
  cases[3].second.gdbAddress = "1234";
  cases[4].first = "--board example";
  cases[4].second.board = "example";
  for (const auto& [option, options] : cases) {
    SCOPED_TRACE(option);
    try {
      RunOnOvmf(scenario, options, nowhere);
      ADD_FAILURE() << "ran";
    } catch (const RunnerUsageError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(option, 0), 0u) << error.what();
      EXPECT_NE(std::string(error.what()).find("the ovmf machine"), std::string::npos) << error.what();
    }
  }
  // Here the options are acceptable and the scenario is at fault, so the message opens with the
  // scenario's name instead of an option.
  try {
    RunOnOvmf(ParseScenario("[cmos]\nassert_action = 1\n", "cmos.toml"), ovmf, nowhere);
    ADD_FAILURE() << "ran";
  } catch (const RunnerUsageError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("cmos.toml: not on the ovmf machine: [cmos]", 0), 0u) << error.what();
  }
}

}  // namespace
}  // namespace vorel::sim::test
