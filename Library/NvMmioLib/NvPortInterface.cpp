/** @file
  Settings reads through the controller's super-I/O style interface: index port
  0x2E, data port 0x2F, logical device 0x0B, whose page registers 0xA6/0xA7
  select a 32-byte page and whose registers 0x80..0x9F hold its bytes. Every
  read saves and restores the index, the logical device and the page.
**/
#include "Hardware/ManagementController.h"
#include "Library/PortIoLib.h"
#include "NvMmioInternal.h"

namespace {

constexpr UINT32 BITS_PER_BYTE = 8;

typedef struct {
  UINT8  Index;
  UINT8  LogicalDevice;
} SUPER_IO_SELECTION;

// Saves the index port and the selected logical device, then selects device 0x0B.
VOID SelectSettingsDevice (OUT SUPER_IO_SELECTION *Saved)
{
  Saved->Index = PortRead8 (SUPER_IO_INDEX_PORT);
  PortWrite8 (SUPER_IO_INDEX_PORT, SUPER_IO_LOGICAL_DEVICE_SELECT);
  Saved->LogicalDevice = PortRead8 (SUPER_IO_DATA_PORT);
  PortWrite8 (SUPER_IO_DATA_PORT, MC_SETTINGS_LOGICAL_DEVICE);
}

UINT16 ReadPageNumber (VOID)
{
  PortWrite8 (SUPER_IO_INDEX_PORT, MC_SETTINGS_PAGE_LOW_REGISTER);
  UINT8  Low = PortRead8 (SUPER_IO_DATA_PORT);
  PortWrite8 (SUPER_IO_INDEX_PORT, MC_SETTINGS_PAGE_HIGH_REGISTER);
  UINT8  High = PortRead8 (SUPER_IO_DATA_PORT);
  return (UINT16)(Low | (High << MC_SETTINGS_PAGE_HIGH_SHIFT));
}

VOID WritePageNumber (IN UINT16 Page)
{
  PortWrite8 (SUPER_IO_INDEX_PORT, MC_SETTINGS_PAGE_LOW_REGISTER);
  PortWrite8 (SUPER_IO_DATA_PORT, (UINT8)(Page & MC_SETTINGS_PAGE_LOW_MASK));
  PortWrite8 (SUPER_IO_INDEX_PORT, MC_SETTINGS_PAGE_HIGH_REGISTER);
  PortWrite8 (SUPER_IO_DATA_PORT, (UINT8)(Page >> MC_SETTINGS_PAGE_HIGH_SHIFT));
}

// Offsets up to 0xFFFF + 3 are reached, so the page is taken from 32 bits.
VOID SetPageOfOffset (IN UINT32 Offset)
{
  WritePageNumber ((UINT16)(Offset >> MC_SETTINGS_PAGE_SHIFT));
}

VOID RestoreSelection (IN CONST SUPER_IO_SELECTION *Saved)
{
  PortWrite8 (SUPER_IO_INDEX_PORT, SUPER_IO_LOGICAL_DEVICE_SELECT);
  PortWrite8 (SUPER_IO_DATA_PORT, Saved->LogicalDevice);
  PortWrite8 (SUPER_IO_INDEX_PORT, Saved->Index);
}

// The byte at Offset within the page already selected.
UINT8 ReadSelectedPageByte (IN UINT32 Offset)
{
  PortWrite8 (SUPER_IO_INDEX_PORT, (UINT8)(MC_SETTINGS_DATA_FIRST_REGISTER + (Offset & MC_SETTINGS_PAGE_OFFSET_MASK)));
  return PortRead8 (SUPER_IO_DATA_PORT);
}

}

extern "C" {

UINT8 EFIAPI NvPortRead8 (IN UINT16 Offset)
{
  SUPER_IO_SELECTION  Saved;
  SelectSettingsDevice (&Saved);
  UINT16  SavedPage = ReadPageNumber ();
  SetPageOfOffset (Offset);
  UINT8  Value = ReadSelectedPageByte (Offset);
  WritePageNumber (SavedPage);
  RestoreSelection (&Saved);
  return Value;
}

UINT32 EFIAPI NvPortRead32 (IN UINT16 Offset)
{
  SUPER_IO_SELECTION  Saved;
  SelectSettingsDevice (&Saved);
  UINT16  SavedPage = ReadPageNumber ();
  SetPageOfOffset (Offset);

  // The four consecutive bytes, as the window gives them: a value that runs
  // past the end of its page continues on the next page.
  UINT32  Value = 0;
  for (UINT32 Byte = 0; Byte < sizeof (UINT32); Byte++) {
    UINT32  ByteOffset = (UINT32)Offset + Byte;
    if ((Byte != 0) && ((ByteOffset & MC_SETTINGS_PAGE_OFFSET_MASK) == 0)) {
      SetPageOfOffset (ByteOffset);
    }

    Value |= (UINT32)ReadSelectedPageByte (ByteOffset) << (Byte * BITS_PER_BYTE);
  }

  WritePageNumber (SavedPage);
  RestoreSelection (&Saved);
  return Value;
}

}
