#include "Tests/Support/ModuleImageData.h"

#include <array>
#include <cstring>

#include "Universal/VorelEventWorker/Pei/VorelEventWorkerPei.h"

namespace vorel::test {
namespace {

using TableImage = std::array<unsigned char, sizeof(EventDefinitionTable)>;

// Taken before main: the table as the module's entry leaves it before any row is
// hit (the image carries it zeroed; the entry writes the rows' fixed fields).
const TableImage pristineTable = [] {
  BuildEventDefinitionTable(EventDefinitionTable);
  TableImage image;
  std::memcpy(image.data(), EventDefinitionTable, image.size());
  return image;
}();

}  // namespace

void RestoreModuleImageData() { std::memcpy(EventDefinitionTable, pristineTable.data(), pristineTable.size()); }

}  // namespace vorel::test
