/** @file
  GUIDs the module names in its own reports and hand-off blocks.
**/
#ifndef VOREL_MODULE_GUIDS_H_
#define VOREL_MODULE_GUIDS_H_

#include "Uefi/EfiGuid.h"

// Caller identity of every status report the module makes.
inline constexpr EFI_GUID gVorelEventWorkerPeiModuleGuid = {
  0x411BD764, 0x4067, 0x1332, { 0x7B, 0xF0, 0x9C, 0x88, 0x00, 0x22, 0x5A, 0x3D }
};

// Extended data of status-code-specific kind: the envelope's type when a caller names none.
inline constexpr EFI_GUID gEfiStatusCodeSpecificDataGuid = {
  0x335984BD, 0xE805, 0x409A, { 0xB8, 0xF8, 0xD2, 0x7E, 0xCE, 0x5F, 0xF7, 0xA6 }
};

// Extended data of debug message records.
inline constexpr EFI_GUID gEfiStatusCodeDataTypeDebugGuid = {
  0x9A4E9246, 0xD553, 0x11D5, { 0x87, 0xE2, 0x00, 0x06, 0x29, 0x45, 0xC3, 0xB9 }
};

// Name of the GUID HOB that keeps the time-stamp-counter frequency.
inline constexpr EFI_GUID gTscFrequencyHobGuid = {
  0xDBA6A7E3, 0xBB57, 0x4BE7, { 0x8A, 0xF8, 0xD5, 0x78, 0xDB, 0x7E, 0x56, 0x87 }
};

#endif
