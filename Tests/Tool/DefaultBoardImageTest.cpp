// The default board's image, firmware file and volume are the files whose sums
// Boards/default/image.sha256 holds (`sha256sum -c` reads it as well): a change
// of the board file, of the generator or of the module that moves a byte shows
// here, and the sums change only with a deliberate change of the image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/vorel-sim/Sha256.h"

namespace vorel::sim {
namespace {

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path << " cannot be read";
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(DefaultBoardImage, EachBuiltFileHasTheCheckedInSum) {
  std::ifstream sums(std::filesystem::path(VOREL_SOURCE_ROOT) / "Boards/default/image.sha256");
  ASSERT_TRUE(sums);
  std::vector<std::string> checked;
  std::string line;
  while (std::getline(sums, line)) {
    std::istringstream fields(line);
    std::string sum;
    std::string name;
    ASSERT_TRUE(fields >> sum >> name) << line;
    EXPECT_EQ(Sha256Hex(FileBytes(std::filesystem::path(VOREL_IMAGE_DIR) / name)), sum) << name;
    checked.push_back(name);
  }
  EXPECT_EQ(checked, (std::vector<std::string>{"VorelEventWorkerPei.efi", "VorelEventWorkerPei.ffs",
                                              "VorelEventWorkerPei.fv"}));
}

}  // namespace
}  // namespace vorel::sim
