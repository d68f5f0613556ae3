// Replays files through the fuzz target, for a build without libFuzzer:
//   ScenarioParserReplay FILE...
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  for (int index = 1; index < argc; index++) {
    std::ifstream file(argv[index], std::ios::binary);
    if (!file) {
      std::cerr << argv[index] << ": cannot be read\n";
      return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  return 0;
}
