/** @file
  The controller's memory window onto its settings: found through the window
  register of its PCI function and tested on every read with a store and a load
  of the probe pattern at window offset 0x2D.
**/
#include "BuildSettings.h"
#include "Hardware/ManagementController.h"
#include "Library/NvMmioLib.h"
#include "Library/PciConfigAccess.h"
#include "NvMmioInternal.h"

extern "C" {

UINT32 EFIAPI NvReadWindowBase (VOID)
{
  return PciRead32 (
           PCI_CONFIG_ADDRESS (
             PcdManagementControllerPciBus,
             MC_SETTINGS_PCI_DEVICE,
             MC_SETTINGS_PCI_FUNCTION,
             MC_SETTINGS_WINDOW_REGISTER
             )
           );
}

BOOLEAN EFIAPI NvWindowUsable (VOID)
{
  UINT32  Base = NvReadWindowBase ();
  if ((Base == MC_SETTINGS_WINDOW_ABSENT) || (Base == MC_SETTINGS_WINDOW_NONE)) {
    return FALSE;
  }

  // One 32-bit store, then one 32-bit load from the window itself: the pattern
  // stays behind.
  volatile UNALIGNED_UINT32  *Probe = (volatile UNALIGNED_UINT32 *)(UINTN)(Base + MC_WINDOW_PROBE_OFFSET);
  *Probe = MC_WINDOW_PROBE_PATTERN;
  return *Probe == MC_WINDOW_PROBE_PATTERN;
}

}
