/** @file
  The extended-data envelope of every status report the module makes: the
  20-byte status-code data header followed by the caller's data, assembled in
  the reporting call's own frame and valid only until the report returns.
**/
#include "Guid/ModuleGuids.h"
#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/MemoryOps.h"
#include "Library/StatusCodeReporting.h"

namespace {

typedef struct {
  EFI_STATUS_CODE_DATA  Header;
  UINT8                 Data[STATUS_CODE_MAXIMUM_EXTENDED_DATA];
} STATUS_CODE_ENVELOPE;

static_assert (offsetof (STATUS_CODE_ENVELOPE, Data) == sizeof (EFI_STATUS_CODE_DATA), "data follows the header");
static_assert (sizeof (STATUS_CODE_ENVELOPE) == 512, "an envelope is at most 512 bytes");

// The envelope is built in 65 64-bit words, so the header is 8-byte aligned.
constexpr UINTN STATUS_CODE_ENVELOPE_BUFFER_WORDS = 65;

typedef union {
  UINT64                Words[STATUS_CODE_ENVELOPE_BUFFER_WORDS];
  STATUS_CODE_ENVELOPE  Envelope;
} STATUS_CODE_ENVELOPE_BUFFER;

static_assert (sizeof (STATUS_CODE_ENVELOPE_BUFFER) == 520, "the envelope buffer is 520 bytes");

}

extern "C" EFI_STATUS EFIAPI ReportStatusCodeWithData (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value,
  IN UINT32                 Instance,
  IN CONST EFI_GUID         *CallerId OPTIONAL,
  IN CONST EFI_GUID         *ExtendedDataGuid OPTIONAL,
  IN CONST VOID             *ExtendedData OPTIONAL,
  IN UINT32                 ExtendedDataSize
  )
{
  ASSERT (!((ExtendedData == nullptr) && (ExtendedDataSize != 0)),
          "!((ExtendedData == ((void *) 0)) && (ExtendedDataSize != 0))");
  ASSERT (!((ExtendedData != nullptr) && (ExtendedDataSize == 0)),
          "!((ExtendedData != ((void *) 0)) && (ExtendedDataSize == 0))");

  if (ExtendedDataSize > STATUS_CODE_MAXIMUM_EXTENDED_DATA) {
    DEBUG ((DEBUG_ERROR, "Status code extended data is too large to be reported!\n"));
    return EFI_OUT_OF_RESOURCES;
  }

  STATUS_CODE_ENVELOPE_BUFFER  Buffer;
  STATUS_CODE_ENVELOPE         *Envelope = &Buffer.Envelope;
  Envelope->Header.HeaderSize = sizeof (EFI_STATUS_CODE_DATA);
  Envelope->Header.Size       = (UINT16)ExtendedDataSize;
  CopyGuid (&Envelope->Header.Type, (ExtendedDataGuid != nullptr) ? ExtendedDataGuid : &gEfiStatusCodeSpecificDataGuid);
  if (ExtendedData != nullptr) {
    CopyMem (Envelope->Data, ExtendedData, ExtendedDataSize);
  } else {
    // A size without data (after its assertion) reports zeros, never stale stack bytes.
    ZeroMem (Envelope->Data, ExtendedDataSize);
  }

  return DispatchStatusCode (
           Type,
           Value,
           Instance,
           (CallerId != nullptr) ? CallerId : &gVorelEventWorkerPeiModuleGuid,
           &Envelope->Header
           );
}
