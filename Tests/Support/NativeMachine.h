// The bare native machine every test starts from: the virtual clock, the port bus,
// the time-stamp counter and the host processor that the seam's instructions reach.
#pragma once

#include <gtest/gtest.h>

#include "Platform/HostCpu/HostProcessor.h"
#include "Platform/Machine/PortBus.h"
#include "Platform/Machine/TimeStampCounter.h"
#include "Platform/Machine/VirtualClock.h"
#include "Tests/Support/RecordedDiagnostics.h"

namespace vorel::test {

struct NativeMachine {
  machine::VirtualClock clock;
  machine::PortBus bus{clock};
  machine::TimeStampCounter tsc{clock};
  hostcpu::HostProcessor cpu{bus, clock, tsc};
};

// A test on a fresh machine (every test starts with no diagnostics recorded, and
// fails on any it leaves unread: RecordedDiagnostics.h).
class MachineTest : public ::testing::Test {
 protected:
  NativeMachine machine;
};

}  // namespace vorel::test
