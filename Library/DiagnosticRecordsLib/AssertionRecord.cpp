/** @file
  Assertion records: a failed check leaves the module as an unrecovered error
  status code naming its source file, line and expression text, and is then
  followed by the configured assertion action.
**/
#include "DiagnosticRecords.h"
#include "Library/BaseSupport.h"
#include "Library/DiagnosticRecordsLib.h"
#include "Library/MemoryOps.h"
#include "Library/StatusCodeReporting.h"
#include "AssertionAction.h"

namespace {

// The size of an empty text: its terminating zero alone.
constexpr UINTN EMPTY_TEXT_SIZE = 1;

// The sizes (zero included) of path and expression, cut so the record fits in
// 200 bytes: the expression gives way first; a path that leaves no room for it
// keeps its first 166 characters and the expression becomes empty.
VOID CutToRecord (IN OUT UINTN *FileNameSize, IN OUT UINTN *DescriptionSize)
{
  if (ASSERTION_RECORD_TEXT_OFFSET + *FileNameSize + *DescriptionSize <= ASSERTION_RECORD_SIZE) {
    return;
  }

  if (ASSERTION_RECORD_TEXT_OFFSET + *FileNameSize < ASSERTION_RECORD_SIZE) {
    *DescriptionSize = ASSERTION_RECORD_TEXT_SIZE - *FileNameSize;
    return;
  }

  *DescriptionSize = EMPTY_TEXT_SIZE;
  *FileNameSize    = ASSERTION_RECORD_TEXT_SIZE - *DescriptionSize;
}

// Copies the first Size bytes of String and ends them with a zero.
VOID CopyTerminated (OUT CHAR8 *Destination, IN CONST CHAR8 *String, IN UINTN Size)
{
  CopyMem (Destination, String, Size);
  Destination[Size - 1] = '\0';
}

}

extern "C" VOID EFIAPI ReportAssertion (IN CONST CHAR8 *FileName, IN UINT32 LineNumber, IN CONST CHAR8 *Description)
{
  UINTN  FileNameSize    = AsciiStrSize (FileName);
  UINTN  DescriptionSize = AsciiStrSize (Description);
  CutToRecord (&FileNameSize, &DescriptionSize);

  // The head fields other than the line are not used; they go out as zeros.
  ASSERTION_RECORD  Record;
  ZeroMem (&Record, ASSERTION_RECORD_TEXT_OFFSET);
  Record.LineNumber = LineNumber;
  CopyTerminated (Record.Text, FileName, FileNameSize);
  CopyTerminated (Record.Text + FileNameSize, Description, DescriptionSize);

  if (ErrorCodesEnabled ()) {
    ReportStatusCodeWithData (
      EFI_ERROR_CODE | EFI_ERROR_UNRECOVERED,
      DIAGNOSTIC_ASSERTION_VALUE,
      0,
      nullptr,
      nullptr,
      &Record,
      (UINT32)(ASSERTION_RECORD_TEXT_OFFSET + FileNameSize + DescriptionSize)
      );
  }

  TakeAssertionAction ();
}
