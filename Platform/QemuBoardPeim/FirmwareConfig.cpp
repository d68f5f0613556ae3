/** @file
  Reading QEMU's firmware configuration items through the I/O ports. The
  directory and the file sizes are big-endian, as the interface defines them.
**/
#include "Platform/QemuBoardPeim/FirmwareConfig.h"

#include "Library/ProcessorInstructions.h"

namespace {

// A file directory entry: size, selector, reserved word, name.
constexpr UINTN kEntryHeaderSize = 8;

VOID SelectItem (UINT16 Item)
{
  __asm__ __volatile__ ("outw %w0, %w1" : : "a" (Item), "Nd" ((UINT16)FW_CFG_SELECTOR_PORT));
}

UINT32 ReadBigEndian32 (VOID)
{
  UINT8 Bytes[4];
  // Uses up four bytes of the selected item; 00 00 01 02 gives 258.
  FirmwareConfigRead (Bytes, sizeof (Bytes));
  return ((UINT32)Bytes[0] << 24) | ((UINT32)Bytes[1] << 16) | ((UINT32)Bytes[2] << 8) | Bytes[3];
}

BOOLEAN SameName (CONST CHAR8 *Entry, CONST CHAR8 *Name)
{
  // Stops at the first difference or the shared zero, so a short Name is not read past its end; 56
  // equal characters without a zero are no match.
  for (UINTN Index = 0; Index < FW_CFG_NAME_SIZE; Index++) {
    if (Entry[Index] != Name[Index]) {
      return FALSE;
    }
    if (Name[Index] == '\0') {
      return TRUE;
    }
  }
  return FALSE;
}

}

extern "C" {

VOID EFIAPI FirmwareConfigRead (OUT VOID *Buffer, IN UINTN Length)
{
  UINT8 *Byte = (UINT8 *)Buffer;
  for (UINTN Index = 0; Index < Length; Index++) {
    Byte[Index] = CpuIoRead8 (FW_CFG_DATA_PORT);
  }
}

EFI_STATUS EFIAPI FirmwareConfigSelectFile (IN CONST CHAR8 *Name, OUT UINT32 *Size)
{
  UINT32 Signature;

  SelectItem (FW_CFG_SIGNATURE_ITEM);
  // Checked first because the directory's count, read next, bounds the loop.
  FirmwareConfigRead (&Signature, sizeof (Signature));
  if (Signature != FW_CFG_SIGNATURE) {
    return EFI_UNSUPPORTED;
  }

  SelectItem (FW_CFG_FILE_DIRECTORY);
  CONST UINT32 Count = ReadBigEndian32 ();
  for (UINT32 Index = 0; Index < Count; Index++) {
    UINT8 Header[kEntryHeaderSize];
    CHAR8 EntryName[FW_CFG_NAME_SIZE];
    // Both fields are read even when the entry does not match: these 8 + 56 bytes move the data
    // port on to the next entry.
    FirmwareConfigRead (Header, sizeof (Header));
    FirmwareConfigRead (EntryName, sizeof (EntryName));
    if (SameName (EntryName, Name)) {
      *Size = ((UINT32)Header[0] << 24) | ((UINT32)Header[1] << 16) | ((UINT32)Header[2] << 8) | Header[3];
      // Bytes 4 and 5 hold the selector, high byte first. Selecting it leaves the directory, so
      // the caller's next FirmwareConfigRead starts at the file's first byte.
      SelectItem ((UINT16)((Header[4] << 8) | Header[5]));
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

}
