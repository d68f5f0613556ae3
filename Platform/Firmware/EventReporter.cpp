/** @file
  The reporter: a status code with a VOREL_EVENT_CODE_DATA block, reported through
  the services table.
**/
#include "Platform/Firmware/EventReporter.h"

#include "Guid/ModuleGuids.h"
#include "Platform/Firmware/FirmwareSupport.h"

extern "C" {

// Reporting takes two steps that share this static storage: a payload is placed first, then a
// report builds the block here and passes its header to ReportStatusCode. A placed payload stays
// for later reports until another replaces it.
EVENT_REPORTER_STORAGE gEventReporter;

}

namespace {

// A fresh block for the report, its payload at DataAddress.
VOID FillBlock (CONST EVENT_REPORT *Report, UINT64 DataAddress)
{
  VOREL_EVENT_CODE_DATA *Block = &gEventReporter.Block;
  // Clears bytes the assignments below do not set, so nothing of an earlier report remains.
  FirmwareFillBytes (Block, sizeof (*Block), 0);
  Block->DataHeader.HeaderSize = sizeof (EFI_STATUS_CODE_DATA);
  Block->DataHeader.Size       = Report->Size;
  FirmwareCopyBytes (&Block->DataHeader.Type, &gEfiStatusCodeSpecificDataGuid, sizeof (EFI_GUID));
  Block->DataType    = Report->DataType;
  Block->DataAddress = DataAddress;
}

}

extern "C" {

EFI_STATUS EFIAPI EventReporterPlacePayload (IN CONST VOID *Bytes, IN UINT32 Length)
{
  // Null Bytes with Length 0 passes and empties the buffer.
  if ((Length > EVENT_REPORTER_PAYLOAD_CAPACITY) || ((Bytes == nullptr) && (Length != 0))) {
    return EFI_INVALID_PARAMETER;
  }

  // Past PayloadLength the buffer is zero already: only what the last payload
  // used beyond this one is cleared.
  FirmwareCopyBytes (gEventReporter.Payload, Bytes, Length);
  // After 100 bytes, placing 30 clears offsets 30 to 99; a longer payload overwrites the old one
  // entirely.
  if (gEventReporter.PayloadLength > Length) {
    FirmwareFillBytes (gEventReporter.Payload + Length, gEventReporter.PayloadLength - Length, 0);
  }
  // Stored last, because the comparison above needs the previous length.
  gEventReporter.PayloadLength = Length;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI EventReporterReport (IN CONST EFI_PEI_SERVICES **PeiServices, IN CONST EVENT_REPORT *Report)
{
  CONST EFI_STATUS_CODE_DATA *Data = &gEventReporter.Block.DataHeader;
  switch (Report->Placement) {
    case EVENT_REPORTER_PAYLOAD_IN_BUFFER:
      FillBlock (Report, (UINTN)gEventReporter.Payload);
      break;

    case EVENT_REPORTER_ADDRESS_AS_GIVEN:
      FillBlock (Report, Report->DataAddress);
      break;

    case EVENT_REPORTER_NO_DATA_BLOCK:
      // Listeners get no block, but a host reading storage must not find the previous report's.
      FirmwareFillBytes (&gEventReporter.Block, sizeof (gEventReporter.Block), 0);
      Data = nullptr;
      break;

    default:
      // Nothing is reported, and Block and LastStatus keep their earlier values.
      return EFI_INVALID_PARAMETER;
  }

  // LastStatus changes only once the call returns; listeners running inside it still see the
  // previous status.
  gEventReporter.LastStatus = (*PeiServices)->ReportStatusCode (
                                                PeiServices,
                                                Report->Type,
                                                Report->Value,
                                                Report->Instance,
                                                nullptr,
                                                Data
                                                );
  return gEventReporter.LastStatus;
}

}
