// The emulated image and the native build give the same results for every shipped
// scenario, for those kept beside this test and for scenarios generated from
// seeds: the same start-up, for each report the same result, records, messages
// and assertions, the same clock at the end, and the same kind of fault (with the
// same assertion) where a run ends on one, and the same selectors and probe
// location left behind. Where the payload was placed and how
// the fault's place is named differ between the two machines and are not compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "Tests/Tool/ProgramRun.h"
#include "Tests/Tool/ScenarioGenerator.h"

namespace vorel::sim::test {
namespace {

using Json = nlohmann::json;

// The shipped scenarios, and the ones kept here for cases no shipped scenario shows.
std::vector<std::string> ComparedScenarios() {
  std::vector<std::string> paths;
  for (const char* folder : {VOREL_SCENARIO_DIR, VOREL_DIFFERENTIAL_SCENARIO_DIR}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".toml") {
        paths.push_back(entry.path().string());
      }
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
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

// Runs `scenario` on `board` with both programs (`nativeSim` is the native
// build of that board) and compares what they must agree on.
void ExpectRunsAgree(const std::string& scenario, const std::string& board = "default",
                     const std::string& nativeSim = VOREL_NATIVE_SIM) {
#ifndef VOREL_EMULATED_SIM
  (void)scenario;
  (void)board;
  (void)nativeSim;
  GTEST_SKIP() << "this build has no emulated vorel-sim";
#else
  if (!std::filesystem::exists(nativeSim)) {
    GTEST_SKIP() << nativeSim << " is not built (native preset of the board, or VOREL_NATIVE_DIR)";
  }
  const ProgramRun emulated = RunProgram(VOREL_EMULATED_SIM, {scenario, "--json", "--board", board});
  const ProgramRun native = RunProgram(nativeSim, {scenario, "--json", "--board", board});
  ASSERT_EQ(emulated.exitStatus, native.exitStatus) << emulated.err << native.err;
  const Json emulatedPart = ComparedPart(Json::parse(emulated.out));
  const Json nativePart = ComparedPart(Json::parse(native.out));
  EXPECT_EQ(emulatedPart, nativePart) << "emulated:\n" << emulatedPart.dump(1) << "\nnative:\n" << nativePart.dump(1);
#endif
}

class DifferentialTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DifferentialTest, EmulatedAndNativeRunsAgree) { ExpectRunsAgree(GetParam()); }

// What ships is what is simulated: the module taken from the image section of
// VorelEventWorkerPei.ffs prints exactly what the module taken from its .efi
// prints, byte for byte, with the same exit status.
TEST_P(DifferentialTest, ModuleFromItsFirmwareFileRunsAsFromItsImage) {
#ifndef VOREL_EMULATED_SIM
  GTEST_SKIP() << "this build has no emulated vorel-sim";
#else
  const std::string& scenario = GetParam();
  const ProgramRun efi = RunProgram(VOREL_EMULATED_SIM, {scenario, "--json", "--trace-io"});
  const ProgramRun ffs = RunProgram(VOREL_EMULATED_SIM, {scenario, "--json", "--trace-io", "--image-from", "ffs"});
  EXPECT_EQ(ffs.exitStatus, efi.exitStatus) << ffs.err;
  EXPECT_EQ(ffs.out, efi.out);
  EXPECT_EQ(ffs.err, efi.err);
  EXPECT_FALSE(efi.out.empty());
#endif
}

INSTANTIATE_TEST_SUITE_P(Scenarios, DifferentialTest, ::testing::ValuesIn(ComparedScenarios()),
                         [](const auto& info) {
                           std::string name = std::filesystem::path(info.param).stem().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Scenarios drawn from seeds 1 to kGeneratedScenarios within the documented
// limits. A seed whose runs disagree names the case; once mended, its scenario
// is kept in DifferentialScenarios/ (as the stuck update flag's is).
constexpr std::uint32_t kGeneratedScenarios = 100;

class GeneratedScenarioDifferentialTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(GeneratedScenarioDifferentialTest, EmulatedAndNativeRunsAgree) {
  const std::uint32_t seed = GetParam();
  ExpectRunsAgree(WriteTemporaryScenario("generated-" + std::to_string(seed) + ".toml", GenerateScenario(seed)));
}

INSTANTIATE_TEST_SUITE_P(Generated, GeneratedScenarioDifferentialTest,
                         ::testing::Range(std::uint32_t{1}, kGeneratedScenarios + 1),
                         [](const auto& info) { return "seed_" + std::to_string(info.param); });

// The example board (Boards/example: other ports, a 32-bit timer, 200 rows with
// texts up to 226 characters): the shipped scenarios, the board's own, and a
// part of the generated ones, on its image and its native build.
std::vector<std::string> ExampleBoardScenarios() {
  std::vector<std::string> paths = ComparedScenarios();
  for (const auto& entry : std::filesystem::directory_iterator(VOREL_EXAMPLE_BOARD_SCENARIO_DIR)) {
    if (entry.path().extension() == ".toml") {
      paths.push_back(entry.path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class ExampleBoardDifferentialTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleBoardDifferentialTest, EmulatedAndNativeRunsAgree) {
  ExpectRunsAgree(GetParam(), "example", VOREL_NATIVE_EXAMPLE_SIM);
}

INSTANTIATE_TEST_SUITE_P(ExampleBoard, ExampleBoardDifferentialTest, ::testing::ValuesIn(ExampleBoardScenarios()),
                         [](const auto& info) {
                           const std::filesystem::path path(info.param);
                           std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

constexpr std::uint32_t kGeneratedExampleScenarios = 20;

class GeneratedExampleBoardDifferentialTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(GeneratedExampleBoardDifferentialTest, EmulatedAndNativeRunsAgree) {
  const std::uint32_t seed = GetParam();
  ExpectRunsAgree(WriteTemporaryScenario("generated-example-" + std::to_string(seed) + ".toml", GenerateScenario(seed)),
                  "example", VOREL_NATIVE_EXAMPLE_SIM);
}

INSTANTIATE_TEST_SUITE_P(GeneratedOnExampleBoard, GeneratedExampleBoardDifferentialTest,
                         ::testing::Range(std::uint32_t{1}, kGeneratedExampleScenarios + 1),
                         [](const auto& info) { return "seed_" + std::to_string(info.param); });

}  // namespace
}  // namespace vorel::sim::test
