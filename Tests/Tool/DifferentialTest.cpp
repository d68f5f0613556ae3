// The emulated image and the native build give the same results for every shipped
// scenario, and for written ones that once made them disagree: the same start-up,
// for each report the same result, records, messages and assertions, the same
// clock at the end, and the same kind of fault (with the same assertion) where a
// run ends on one, and the same selectors and probe location left behind. Where the payload was placed and how
// the fault's place is named differ between the two machines and are not compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "Tests/Tool/ProgramRun.h"

namespace vorel::sim::test {
namespace {

using Json = nlohmann::json;

std::vector<std::string> ShippedScenarios() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(VOREL_SCENARIO_DIR)) {
    if (entry.path().extension() == ".toml") {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What both machines must agree on. A run given up as a runaway stops where its
// runner's bound runs out (an instruction budget in the emulator, a span of
// virtual time natively), so the clock it leaves is not compared.
[[maybe_unused]] Json ComparedPart(const Json& document) {
  Json reports = Json::array();
  for (const Json& report : document["reports"]) {
    Json compared = report;
    compared.erase("address");
    reports.push_back(compared);
  }
  const Json& fault = document["fault"];
  const bool runaway = !fault.is_null() && fault["kind"] == "runaway";
  Json start = document["start"];
  if (runaway) {
    start.erase("clock_after");
  }
  return {{"start", start},
          {"reports", reports},
          {"clock", runaway ? Json(nullptr) : document["clock"]},
          {"machine", document["machine"]},
          {"breakpoints", document["breakpoints"]},
          {"fault", fault.is_null() ? Json(nullptr) : Json{{"kind", fault["kind"]}, {"assertion", fault["assertion"]}}}};
}

// Runs `scenario` with both programs and compares what they must agree on.
void ExpectRunsAgree(const std::string& scenario) {
#ifndef VOREL_EMULATED_SIM
  (void)scenario;
  GTEST_SKIP() << "this build has no emulated vorel-sim";
#else
  if (!std::filesystem::exists(VOREL_NATIVE_SIM)) {
    GTEST_SKIP() << VOREL_NATIVE_SIM << " is not built (native preset, or VOREL_NATIVE_DIR)";
  }
  const ProgramRun emulated = RunProgram(VOREL_EMULATED_SIM, {scenario, "--json"});
  const ProgramRun native = RunProgram(VOREL_NATIVE_SIM, {scenario, "--json"});
  ASSERT_EQ(emulated.exitStatus, native.exitStatus) << emulated.err << native.err;
  const Json emulatedPart = ComparedPart(Json::parse(emulated.out));
  const Json nativePart = ComparedPart(Json::parse(native.out));
  EXPECT_EQ(emulatedPart, nativePart) << "emulated:\n" << emulatedPart.dump(1) << "\nnative:\n" << nativePart.dump(1);
#endif
}

std::string TestNameOf(std::string name) {
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

class DifferentialTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DifferentialTest, EmulatedAndNativeRunsAgree) { ExpectRunsAgree(ShippedScenario(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Scenarios, DifferentialTest, ::testing::ValuesIn(ShippedScenarios()),
                         [](const auto& info) { return TestNameOf(std::filesystem::path(info.param).stem().string()); });

// Scenarios within the documented limits that no shipped scenario covers, each
// once a cause of the two programs disagreeing.
struct WrittenScenario {
  const char* name;
  const char* text;
};

const WrittenScenario kWrittenScenarios[] = {
    // The window drops the probe's store: the probe location keeps what it held
    // and the settings are read through the ports.
    {"probe-fails", "[controller]\nwindow = \"probe-fails\"\n"},
    {"probe-fails-with-reports",
     "[controller]\nwindow = \"probe-fails\"\nsettings = { \"0x275\" = 10, \"0x2D\" = 0x5A }\n"
     "[[report]]\nvalue = 0x801000B2\nsize = 300\npayload = \"00 11 22 33\"\n"
     "[[report]]\nvalue = 0x801000B1\nsize = 10\npayload = \"00 01 02 03 04 05 06 07 08 09\"\n"},
};

void PrintTo(const WrittenScenario& scenario, std::ostream* out) { *out << scenario.name; }

class WrittenScenarioDifferentialTest : public ::testing::TestWithParam<WrittenScenario> {};

TEST_P(WrittenScenarioDifferentialTest, EmulatedAndNativeRunsAgree) {
  ExpectRunsAgree(WriteTemporaryScenario(std::string(GetParam().name) + ".toml", GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Written, WrittenScenarioDifferentialTest, ::testing::ValuesIn(kWrittenScenarios),
                         [](const auto& info) { return TestNameOf(info.param.name); });

}  // namespace
}  // namespace vorel::sim::test
