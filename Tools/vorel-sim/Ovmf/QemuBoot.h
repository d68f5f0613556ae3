// One time-bounded boot of a firmware image on QEMU's q35 PC (TCG, SMM on, the
// code and variable stores as flash): the serial port and the debug console at
// 0x402 go to files of a work folder, and the boot ends, QEMU killed, as soon as
// the debug console holds a given line whole or the serial port a given text,
// QEMU exits, or the bound passes. Nothing is left running, whatever happens.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vorel::sim {

struct QemuBoot {
  std::string program = "qemu-system-i386";
  std::filesystem::path firmwareCode;
  // Copied into the folder: QEMU writes to its variable store.
  std::filesystem::path firmwareVariables;
  std::filesystem::path folder;
  std::vector<std::string> extraArguments;
  // The boot has reached its point when the debug console holds a whole line
  // starting with this (its end written too: QEMU writes the console a byte at
  // a time, so a line can be seen half written), or the serial port shows this.
  std::string untilDebugConsoleLine;
  std::string untilSerialShows;
  std::chrono::milliseconds bound{std::chrono::seconds(60)};
};

struct QemuBootResult {
  bool reached = false;
  bool exited = false;  // QEMU ended on its own, before the point was reached
  std::chrono::milliseconds elapsed{0};
  std::string debugConsole;
  std::string serial;
  std::string qemuMessages;
};

// A RunnerError when QEMU cannot be started.
QemuBootResult BootQemu(const QemuBoot& boot);

// The files a boot writes into its folder.
inline constexpr const char* kDebugConsoleFile = "debug-console.txt";
inline constexpr const char* kSerialFile = "serial.txt";

}  // namespace vorel::sim
