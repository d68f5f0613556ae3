// One input of the real-image fuzz target, and the held machines it runs on.
//
// An input is: a board choice (window mode, clock validity, assertion action),
// a print-level selection, then up to two reports (any value, type, data type,
// size and payload, or no payload address). Each of the 16 boards boots once,
// on first use, with every message level selected, and is held where the
// first report is about to be replayed; each input rewinds its board there,
// selects its own print level and replays its reports. Two reports are a first
// event and its repeat; a third would repeat a path the second takes, at the
// cost of a whole report's emulation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Platform/Emulator/EmulatedPlatform.h"

namespace vorel::fuzz {

inline constexpr std::size_t kImageFuzzMostReports = 2;
inline constexpr std::size_t kImageFuzzBoards = 16;

struct ImageFuzzCase {
  std::size_t board = 0;  // below kImageFuzzBoards
  std::uint8_t printLevelSelection = 0;
  std::vector<rendering::ReportRequest> reports;  // at most kImageFuzzMostReports
};

ImageFuzzCase DecodeImageFuzzInput(const std::uint8_t* data, std::size_t size);

machine::BoardConfiguration ImageFuzzBoard(std::size_t board);

// The images from the folder beside the program, VOREL_IMAGE_DIR in the
// environment, or the build's image folder.
const emulator::PlatformImages& ImageFuzzImages();

class HeldImageMachines {
 public:
  // Every basic block of the module that starts adds one to `blockCounters`
  // (saturating), at its offset in the module's code modulo their number; the
  // counters must outlive the machines.
  HeldImageMachines(const emulator::PlatformImages& images, std::span<std::uint8_t> blockCounters);
  ~HeldImageMachines();

  // The case's run: its board rewound, its print level selected, its reports
  // replayed. A case without reports runs nothing.
  emulator::PlatformRun Run(const ImageFuzzCase& fuzzCase);

 private:
  struct Held;
  Held& BoardFor(std::size_t board);

  const emulator::PlatformImages& images_;
  std::span<std::uint8_t> blockCounters_;
  std::array<std::unique_ptr<Held>, kImageFuzzBoards> boards_;
};

}  // namespace vorel::fuzz
