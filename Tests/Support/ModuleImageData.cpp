#include "Tests/Support/ModuleImageData.h"

#include <array>
#include <cstring>

#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"

namespace vorel::test {
namespace {

using TableImage = std::array<unsigned char, sizeof(EventDefinitionTable)>;

// Taken before main: the table is constant-initialised, so this copy is the image's.
const TableImage pristineTable = [] {
  TableImage image;
  std::memcpy(image.data(), EventDefinitionTable, image.size());
  return image;
}();

}  // namespace

void RestoreModuleImageData() { std::memcpy(EventDefinitionTable, pristineTable.data(), pristineTable.size()); }

}  // namespace vorel::test
