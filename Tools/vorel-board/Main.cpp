// vorel-board BOARD_FILE FOLDER: checks a board file and writes the module's
// board sources into FOLDER. A problem of the board file is one line naming
// board.toml:line:column and the key, and exit status 1.
#include <cstdio>
#include <exception>
#include <string>

#include "Tools/vorel-board/BoardFile.h"
#include "Tools/vorel-board/GeneratedSources.h"
#include "Tools/vorel-sim/ScenarioError.h"

int main(int argc, char** argv) {
  constexpr int kArguments = 3;
  if (argc != kArguments) {
    std::fprintf(stderr, "usage: vorel-board BOARD_FILE FOLDER\n");
    return 2;
  }
  try {
    const std::string source = argv[1];
    const vorel::board::BoardFile board = vorel::board::LoadBoardFile(source);
    vorel::board::WriteSources(vorel::board::GenerateSources(board, source), argv[2]);
  } catch (const vorel::sim::ScenarioError& error) {
    std::fprintf(stderr, "error: %s\n", error.what());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "error: %s\n", error.what());
    return 1;
  }
  return 0;
}
