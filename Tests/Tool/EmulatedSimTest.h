// The fixture of tests that run the emulated vorel-sim, some of them with a
// program such as gdb or lcov beside it: skipped, saying why, in a build without
// the emulated program or on a machine without the program a test drives.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Tests/Tool/BackgroundProgram.h"

namespace vorel::sim::test {

class EmulatedSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef VOREL_EMULATED_SIM
    GTEST_SKIP() << "this build has no emulated vorel-sim";
#else
    sim_ = VOREL_EMULATED_SIM;
#endif
  }

  // Where `name` lies on PATH. When it is not installed the test is marked
  // skipped and nullopt returned: the caller returns at once.
  static std::optional<std::string> Needed(const std::string& name) {
    std::optional<std::string> found = FindProgram(name);
    if (!found) {
      [&name] { GTEST_SKIP() << name << " is not installed (scripts/install-dependencies installs it)"; }();
    }
    return found;
  }

  std::string sim_;
};

}  // namespace vorel::sim::test
