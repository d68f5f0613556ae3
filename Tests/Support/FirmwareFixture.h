// The substitute PEI Foundation booted on the native machine, for every test that
// needs the module's road to the firmware: the services table found through the
// IDT, LocatePpi, the HOB list and the status-code relay.
//
//   using MyTest = FirmwareTest;             // a MachineTest with the Foundation booted
//
//   TEST_F(MyTest, Something) {
//     firmware.Configuration().HandlerPpiAbsent = 1;   // faults: PeiFoundationConfiguration.h
//     firmware.Reboot();                              // start faults are read at boot
//     firmware.Configuration().CreateHobStatus = EFI_OUT_OF_RESOURCES;  // call faults: at once
//     PeimEntryPoint(nullptr, firmware.ServicesPointer());
//     firmware.Callbacks();                  // what Register kept, in order
//     firmware.ReportStatusCode(EFI_PROGRESS_CODE, 0x801000B1, &block);  // through the relay
//     firmware.Hobs();                       // the HOB list, start HOB first, end marker excluded
//   }
//
// Each NativeFirmware starts from a zero configuration (a working platform with the
// status-code handler PPI installed), a fresh HOB list, PPI database and callback
// table, and the module's data as its image carries it (event counters at 0). It needs a HostProcessor alive, because the boot loads the IDTR; on a full
// board, add `NativeFirmware firmware;` as a member of a BoardTest fixture instead.
// Install another PPI with InstallPpi, and hook a listener with
// StatusCodeRelaySetListener (Platform/Firmware/StatusCodeRelay.h) after the boot.
#pragma once

#include <cstdint>
#include <vector>

#include "Pi/Hob.h"
#include "Pi/PeiServices.h"
#include "Platform/Firmware/PeiFoundation.h"
#include "Ppi/StatusCodeHandler.h"
#include "Tests/Support/NativeMachine.h"

namespace vorel::test {

class NativeFirmware {
 public:
  NativeFirmware();
  NativeFirmware(const NativeFirmware&) = delete;
  NativeFirmware& operator=(const NativeFirmware&) = delete;

  // Starts the Foundation again with the current configuration; everything it
  // held (HOBs, PPIs, callbacks, listener, swapped services) is gone, and the
  // module's data is as its image carries it (ModuleImageData.h).
  EFI_STATUS Reboot();

  PEI_FOUNDATION_CONFIGURATION& Configuration();

  // What the module's entry is called with and what the IDT convention publishes.
  const EFI_PEI_SERVICES** ServicesPointer() const;
  // The table itself: a test may put its own member in place until the next boot.
  EFI_PEI_SERVICES& Services();

  // The HOBs from the start HOB up to, not including, the end marker.
  std::vector<const EFI_HOB_GENERIC_HEADER*> Hobs() const;
  const EFI_HOB_GENERIC_HEADER* EndOfHobList() const;

  // The callbacks Register kept, in registration order, and every Register call.
  std::vector<STATUS_CODE_CALLBACK> Callbacks() const;
  std::uint32_t RegisterCalls() const;

  EFI_STATUS InstallPpi(const EFI_PEI_PPI_DESCRIPTOR* descriptorList);

  // A report through the services table's ReportStatusCode, as a firmware component makes it.
  EFI_STATUS ReportStatusCode(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, const void* data,
                              std::uint32_t instance = 0, const EFI_GUID* callerId = nullptr);
};

// A test on a fresh machine with the Foundation booted and no diagnostics recorded.
class FirmwareTest : public MachineTest {
 protected:
  NativeFirmware firmware;
};

}  // namespace vorel::test
