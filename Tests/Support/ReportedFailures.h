// The failures a step reports, kept from the running test, so a test can check
// that a fixture fails what it must.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorel::test {

// Each failure's message without the heading and the trace lines gtest adds.
inline std::vector<std::string> FailuresOf(const std::function<void()>& step) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    step();
  }
  std::vector<std::string> failures;
  for (int index = 0; index < results.size(); index++) {
    std::string message = results.GetTestPartResult(index).message();
    message = message.substr(0, message.find("\nGoogle Test trace:"));
    const std::string heading = "Failed\n";
    failures.push_back(message.rfind(heading, 0) == 0 ? message.substr(heading.size()) : message);
  }
  return failures;
}

}  // namespace vorel::test
