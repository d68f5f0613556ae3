/** @file
  QEMU's firmware configuration interface through its I/O ports: a 16-bit
  selector at 0x510 picks an item, whose bytes the data port 0x511 then yields
  one by one. Items named by the host (-fw_cfg name=opt/...,file=...) are found
  through the file directory item.
**/
#ifndef VOREL_QEMU_BOARD_FIRMWARE_CONFIG_H_
#define VOREL_QEMU_BOARD_FIRMWARE_CONFIG_H_

#include "Base.h"
#include "Uefi/EfiStatus.h"

#define FW_CFG_SELECTOR_PORT   0x510
#define FW_CFG_DATA_PORT       0x511
#define FW_CFG_SIGNATURE_ITEM  0x0000
#define FW_CFG_FILE_DIRECTORY  0x0019
// "QEMU", as the signature item reads.
#define FW_CFG_SIGNATURE       0x554D4551
// Bytes of a name in a directory entry, its terminating zero included.
#define FW_CFG_NAME_SIZE       56

extern "C" {

// Finds the file Name (a path such as "opt/vorel/reports"), selects it and
// returns its size. EFI_UNSUPPORTED without the interface, EFI_NOT_FOUND without the file.
EFI_STATUS EFIAPI FirmwareConfigSelectFile (IN CONST CHAR8 *Name, OUT UINT32 *Size);
// Reads the next Length bytes of the selected item.
VOID EFIAPI FirmwareConfigRead (OUT VOID *Buffer, IN UINTN Length);

}

#endif
