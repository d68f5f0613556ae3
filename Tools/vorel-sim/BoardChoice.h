// The board a run or a decode is for (--board NAME): its board file, read from
// the source tree's Boards/ folder, and where it puts the devices, which the
// platform model takes so that the module finds them where the board says.
#pragma once

#include <string>
#include <string_view>

#include "Platform/Machine/BoardLayout.h"
#include "Tools/vorel-board/BoardFile.h"

namespace vorel::sim {

inline constexpr std::string_view kDefaultBoard = "default";

struct ChosenBoard {
  std::string name;
  board::BoardFile file;
  machine::BoardLayout layout;
};

// A ScenarioError names the board file (or the name) and what is wrong.
ChosenBoard LoadBoard(std::string_view name);

machine::BoardLayout LayoutOf(const board::BoardFile& file);

}  // namespace vorel::sim
