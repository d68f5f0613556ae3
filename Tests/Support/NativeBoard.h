// The native machine built on the whole board: the chipset's devices (clock,
// extended bank, PCI host bridge, power-management timer) on the bus, and the host
// processor that the seam's instructions reach. Members are named as in
// NativeMachine, so a test reads `machine.bus`, `machine.clock`, `machine.tsc`,
// `machine.cpu`, and `machine.board` for the devices.
#pragma once

#include <gtest/gtest.h>

#include "Platform/HostCpu/HostProcessor.h"
#include "Platform/Machine/Board.h"
#include "Tests/Support/RecordedDiagnostics.h"

namespace vorel::test {

struct NativeBoard {
  explicit NativeBoard(const machine::BoardConfiguration& configuration = {}) : board(configuration) {}

  machine::Board board;
  machine::VirtualClock& clock = board.clock;
  machine::PortBus& bus = board.bus;
  machine::TimeStampCounter& tsc = board.tsc;
  hostcpu::HostProcessor cpu{bus, clock, tsc};
};

// A test on a fresh default board (every test starts with no diagnostics recorded,
// and fails on any it leaves unread: RecordedDiagnostics.h).
class BoardTest : public ::testing::Test {
 protected:
  NativeBoard machine;
};

}  // namespace vorel::test
