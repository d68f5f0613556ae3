/** @file
  Which of the module's two diagnostics records a report carries: a debug
  message record (value 0x03050000 with the debug data type GUID) or an
  assertion record (value 0x03050007), told by the report's value and data.
  The platform's listener and the QEMU board both sort reports by it; inline,
  so that the listener's calls keep the stack depth they had.
**/
#ifndef VOREL_PLATFORM_DIAGNOSTIC_RECORD_KIND_H_
#define VOREL_PLATFORM_DIAGNOSTIC_RECORD_KIND_H_

#include "Base.h"
#include "Guid/ModuleGuids.h"
#include "Pi/StatusCode.h"
#include "Platform/Firmware/DiagnosticLog.h"
#include "Platform/Firmware/FirmwareSupport.h"

// A report that carries neither record.
inline constexpr UINT32 NOT_A_DIAGNOSTIC_RECORD = 0;

// DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE, DIAGNOSTIC_LOG_KIND_ASSERTION or
// NOT_A_DIAGNOSTIC_RECORD (always for a report without data).
static inline UINT32 DiagnosticRecordKind (IN EFI_STATUS_CODE_VALUE Value, IN CONST EFI_STATUS_CODE_DATA *Data OPTIONAL)
{
  if (Data == nullptr) {
    return NOT_A_DIAGNOSTIC_RECORD;
  }

  if ((Value == DIAGNOSTIC_DEBUG_MESSAGE_VALUE) && FirmwareSameGuid (&Data->Type, &gEfiStatusCodeDataTypeDebugGuid)) {
    return DIAGNOSTIC_LOG_KIND_DEBUG_MESSAGE;
  }

  if (Value == DIAGNOSTIC_ASSERTION_VALUE) {
    return DIAGNOSTIC_LOG_KIND_ASSERTION;
  }

  return NOT_A_DIAGNOSTIC_RECORD;
}

#endif
