// The substitute machine as one board: the virtual clock, the port bus, the
// time-stamp counter and the chipset's devices, all on that clock and that bus.
// The native tests, the emulator and the tool build their platform from it; its
// default configuration is a working platform.
#pragma once

#include <cstdint>

#include "Platform/Machine/AcpiPmTimer.h"
#include "Platform/Machine/BoardLayout.h"
#include "Platform/Machine/CmosExtendedBank.h"
#include "Platform/Machine/ManagementController.h"
#include "Platform/Machine/PciHostBridge.h"
#include "Platform/Machine/PortBus.h"
#include "Platform/Machine/RealTimeClock.h"
#include "Platform/Machine/SavedParts.h"
#include "Platform/Machine/TimeStampCounter.h"
#include "Platform/Machine/VirtualClock.h"

namespace vorel::machine {

struct BoardConfiguration {
  // Where the devices are; the board this product is built for unless given.
  BoardLayout layout;
  RealTimeClockConfiguration realTimeClock;
  // The CMOS extended-bank register of the layout (0x80 on the default board):
  // what follows a failed assertion.
  std::uint8_t assertAction = 0;
  std::uint64_t tscHertz = TimeStampCounter::kDefaultHertz;
  std::uint32_t pmTimerStart = 0;
  bool pmTimerDead = false;
  ManagementControllerConfiguration managementController;
};

class BoardSnapshot;

class Board {
 public:
  explicit Board(const BoardConfiguration& configuration = {});
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  using Saved = BoardSnapshot;
  BoardSnapshot Save();
  // Puts every device back as Save found it; a snapshot of another board is refused.
  void Restore(const BoardSnapshot& snapshot);

  VirtualClock clock;
  PortBus bus{clock};
  TimeStampCounter tsc;
  RealTimeClock realTimeClock;
  CmosExtendedBank cmosExtendedBank;
  PciHostBridge pciHostBridge{bus};
  AcpiPmTimer acpiPmTimer;
  ManagementController managementController;
  const BoardLayout layout;
};

// Every device's state at one moment, Board::Save's: the board it came from can
// be put back there (a fuzzer starts each input from the machine start-up left).
// The copies keep pointing at their board's clock, bus and devices, so putting
// them back is the whole restore.
class BoardSnapshot
    : public SavedParts<Board, &Board::clock, &Board::bus, &Board::tsc, &Board::realTimeClock, &Board::cmosExtendedBank,
                        &Board::pciHostBridge, &Board::acpiPmTimer, &Board::managementController> {
  using SavedParts::SavedParts;
};

}  // namespace vorel::machine
