/** @file
  Debug message records: a message whose level meets the print level leaves the
  module as a debug status code carrying its level, its packed arguments and a
  copy of its format, for the platform's listeners to turn into text.
**/
#include "DiagnosticRecords.h"
#include "Guid/ModuleGuids.h"
#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/MemoryOps.h"
#include "Library/StatusCodeReporting.h"
#include "DebugArgumentPacking.h"

namespace {

// The record is assembled 4 bytes into a 208-byte working buffer; the format
// copy must end within the buffer.
typedef struct {
  UINT32                Unused;
  DEBUG_MESSAGE_RECORD  Record;
} VOREL_PACKED DEBUG_MESSAGE_BUFFER;

static_assert (sizeof (DEBUG_MESSAGE_BUFFER) == 208, "the working buffer is 208 bytes");
static_assert (offsetof (DEBUG_MESSAGE_BUFFER, Record) == 4, "the record begins at buffer byte 4");
static_assert (offsetof (DEBUG_MESSAGE_BUFFER, Record) + DEBUG_MESSAGE_FORMAT_OFFSET == 104,
               "the format copy begins at buffer byte 104");

}

extern "C" VOID EFIAPI ReportDebugMessage (IN UINT32 ErrorLevel, IN CONST CHAR8 *Format, ...)
{
  if ((ErrorLevel & ReadDebugPrintLevel ()) == 0) {
    return;
  }

  ASSERT (Format != nullptr, "Format != ((void *) 0)");
  if (Format == nullptr) {
    return;
  }

  UINTN  FormatSize = AsciiStrSize (Format);
  if (FormatSize + offsetof (DEBUG_MESSAGE_BUFFER, Record) + DEBUG_MESSAGE_FORMAT_OFFSET > sizeof (DEBUG_MESSAGE_BUFFER)) {
    return;
  }

  // Nothing of the frame's earlier content may travel with the record.
  DEBUG_MESSAGE_BUFFER  Buffer;
  ZeroMem (&Buffer, sizeof (Buffer));
  Buffer.Record.ErrorLevel = ErrorLevel;
  AsciiStrCopy (Buffer.Record.Format, Format);

  va_list  Marker;
  va_start (Marker, Format);
  BOOLEAN  Packed = PackDebugArguments (Format, &Marker, Buffer.Record.Arguments);
  va_end (Marker);
  if (!Packed) {
    return;
  }

  if (!DebugCodesEnabled ()) {
    return;
  }

  ReportStatusCodeWithData (
    EFI_DEBUG_CODE,
    DIAGNOSTIC_DEBUG_MESSAGE_VALUE,
    0,
    nullptr,
    &gEfiStatusCodeDataTypeDebugGuid,
    &Buffer.Record,
    (UINT32)(DEBUG_MESSAGE_FORMAT_OFFSET + FormatSize)
    );
}
