/** @file
  Replaying the host's reports through the services table's ReportStatusCode.
**/
#include "Platform/QemuBoardPeim/ReportReplay.h"

#include "Library/ProcessorInstructions.h"
#include "Platform/Firmware/ReportReplayStep.h"
#include "Platform/QemuBoardPeim/BoardLines.h"
#include "Platform/QemuBoardPeim/DebugConsole.h"
#include "Platform/QemuBoardPeim/FirmwareConfig.h"
#include "Platform/QemuBoardPeim/ReplayedReports.h"

namespace {

// File payloads are padded to a multiple of this, so a 5-byte payload takes 8 bytes in the file.
constexpr UINT32 kPayloadAlignment = 4;

// Shared by all reports: each payload overwrites the one before it.
UINT8 mPayload[EVENT_REPORTER_PAYLOAD_CAPACITY];

// The services pointer the Foundation keeps in the four bytes below the IDT.
CONST EFI_PEI_SERVICES ** EFIAPI ServicesPointer (VOID)
{
  // IDTR is read anew on each call, so the lookup follows an IDT that has moved since the last
  // one.
  IA32_DESCRIPTOR Idtr;
  CpuReadIdtr (&Idtr);
  return *(CONST EFI_PEI_SERVICES ***)(UINTN)(Idtr.Base - sizeof (UINT32));
}

VOID WriteOutcome (CONST CHAR8 *Outcome, UINT32 Value)
{
  DebugConsoleWriteText (BOARD_LINE_REPLAY);
  DebugConsoleWriteText (Outcome);
  DebugConsoleWriteHex (Value, 8);
  DebugConsoleWriteText ("\n");
}

}

extern "C" {

VOID EFIAPI ReplayHostReports (VOID)
{
  UINT32 Size;
  CONST EFI_STATUS Found = FirmwareConfigSelectFile (REPLAYED_REPORTS_FILE_NAME, &Size);
  if (EFI_ERROR (Found)) {
    WriteOutcome (BOARD_OUTCOME_NO_FILE, Found);
    return;
  }

  REPLAYED_REPORTS_HEADER Header;
  if (Size < sizeof (Header)) {
    WriteOutcome (BOARD_OUTCOME_BAD_FILE, Size);
    return;
  }
  FirmwareConfigRead (&Header, sizeof (Header));
  if (Header.Signature != REPLAYED_REPORTS_SIGNATURE) {
    WriteOutcome (BOARD_OUTCOME_BAD_FILE, Header.Signature);
    return;
  }

  // The size check above keeps this subtraction from wrapping. From here on, Left is the number of
  // file bytes not yet read, and it is checked before each read.
  UINT32 Left = Size - sizeof (Header);
  for (UINT32 Index = 0; Index < Header.Count; Index++) {
    REPLAYED_REPORT Report;
    if (Left < sizeof (Report)) {
      WriteOutcome (BOARD_OUTCOME_BAD_FILE, Index);
      return;
    }
    FirmwareConfigRead (&Report, sizeof (Report));
    Left -= sizeof (Report);
    CONST UINT32 Padded = (Report.PayloadLength + kPayloadAlignment - 1) / kPayloadAlignment * kPayloadAlignment;
    // The capacity test also covers lengths near the 32-bit limit, for which the rounding above
    // wraps Padded to a small value that would pass the second test.
    if ((Report.PayloadLength > sizeof (mPayload)) || (Left < Padded)) {
      WriteOutcome (BOARD_OUTCOME_BAD_FILE, Index);
      return;
    }
    FirmwareConfigRead (mPayload, Report.PayloadLength);
    UINT8 Padding[kPayloadAlignment];
    // The padding has to be read to bring the file position to the next report; a length of 5
    // leaves 3 bytes here.
    FirmwareConfigRead (Padding, Padded - Report.PayloadLength);
    Left -= Padded;

    WriteOutcome (BOARD_OUTCOME_REPORT, Index);
    EFI_STATUS PayloadStatus;
    ReplayReportStep (ServicesPointer, &Report.Request, mPayload, Report.PayloadLength, &PayloadStatus);
    if (Report.Request.Placement == EVENT_REPORTER_PAYLOAD_IN_BUFFER) {
      WriteOutcome (BOARD_OUTCOME_ADDRESS, (UINT32)gEventReporter.Block.DataAddress);
    }
    if (gWorkerResultLog.OutermostReturned != 0) {
      WriteOutcome (BOARD_OUTCOME_RESULT, gWorkerResultLog.OutermostResult);
    }
  }
  // Reached only when all Count reports were read and replayed; a Count of zero also ends here.
  WriteOutcome (BOARD_OUTCOME_REPLAYED, Header.Count);
}

}
