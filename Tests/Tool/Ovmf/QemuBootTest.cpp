// The boot's end is seen only once the line it waits for is whole. QEMU writes
// the debug console a byte at a time, so a poll can find the board's last line
// half written; a stand-in for QEMU (a shell script given as the program) holds
// the console in exactly that state for a while before it ends the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Tools/vorel-sim/Ovmf/BoardConsole.h"
#include "Tools/vorel-sim/Ovmf/QemuBoot.h"

namespace vorel::sim::test {
namespace {

constexpr const char* kEndLineStart = "vorel-board clock-end ";
constexpr const char* kEndLineRest = "550026000900051403242602008020";

// Writes the start of the end line, waits, writes its rest and a line the
// firmware's own boot could add after it, then waits to be killed. `exec` makes
// the waiting process the one BootQemu kills, so nothing outlives the boot.
std::string StandInQemu() {
  return std::string("#!/bin/sh\n"
                     "while [ $# -gt 0 ]; do\n"
                     "  if [ \"$1\" = -debugcon ]; then console=\"${2#file:}\"; fi\n"
                     "  shift\n"
                     "done\n"
                     "printf 'vorel-replay replayed 00000000\\n") +
         kEndLineStart + "5500' > \"$console\"\n" + "sleep 1\n" + "printf '" + std::string(kEndLineRest + 4) +
         "\\nvorel-record 00000001 0003 01' >> \"$console\"\n" + "exec sleep 30\n";
}

TEST(QemuBootTest, TheBootEndsOnlyOnceTheLineItWaitsForIsWhole) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "vorel-qemu-boot-half-line";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path program = folder / "stand-in-qemu";
  {
    std::ofstream script(program);
    script << StandInQemu();
    std::ofstream variables(folder / "variables-source.fd");
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  QemuBoot boot;
  boot.program = program.string();
  boot.firmwareCode = folder / "code.fd";
  boot.firmwareVariables = folder / "variables-source.fd";
  boot.folder = folder;
  boot.untilDebugConsoleLine = kEndLineStart;
  const QemuBootResult booted = BootQemu(boot);
  ASSERT_TRUE(booted.reached) << booted.debugConsole << booted.qemuMessages;
  EXPECT_NE(booted.debugConsole.find(std::string(kEndLineStart) + kEndLineRest + "\n"), std::string::npos)
      << "the end line whole: " << booted.debugConsole;

  // What the board wrote reads back; the firmware's half line after the end is not read.
  const BoardConsole console = ReadBoardConsole(booted.debugConsole);
  ASSERT_TRUE(console.clockEnd);
  EXPECT_EQ(console.clockEnd->timeAndControl[0x00], 0x55);
  EXPECT_EQ(console.clockEnd->century, 0x20);
  EXPECT_EQ(console.replayEnd, "replayed");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vorel::sim::test
