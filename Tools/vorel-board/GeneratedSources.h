// The module's sources that a board decides, written from its board file:
//   BoardSettings.h           - the build settings and device addresses
//   EventDefinitionRows.inc   - the fixed fields of every row in use, in slot order
//   EventDefinitionTexts.inc  - the slot and table text of every row that has one
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "Tools/vorel-board/BoardFile.h"

namespace vorel::board {

// File name -> content. `origin` names the board file in each file's first line.
std::map<std::string, std::string> GenerateSources(const BoardFile& board, const std::string& origin);

// Writes each file into `folder` (made if missing), leaving alone a file whose
// content is already the same so that nothing built from it is rebuilt.
void WriteSources(const std::map<std::string, std::string>& sources, const std::filesystem::path& folder);

}  // namespace vorel::board
