/** @file
  The assertion action byte, register 0x80 of the CMOS extended bank.
**/
#include "Library/PortIoLib.h"
#include "BuildSettings.h"
#include "Hardware/CmosExtendedBank.h"

extern "C" {

// The bank's index port is saved and restored whole, all eight bits.
UINT8 EFIAPI ReadAssertAction (VOID)
{
  UINT8  SavedIndex;
  UINT8  Value;

  SavedIndex = PortRead8 (PcdCmosExtendedBankIndexPort);
  PortWrite8 (PcdCmosExtendedBankIndexPort, CMOS_ASSERT_ACTION_REGISTER);
  Value = PortRead8 (PcdCmosExtendedBankDataPort);
  PortWrite8 (PcdCmosExtendedBankIndexPort, SavedIndex);
  return Value;
}

}
