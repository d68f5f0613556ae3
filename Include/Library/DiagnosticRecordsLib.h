/** @file
  The diagnostics convention of the module: debug messages and assertions.

  A message site calls ReportDebugMessage only while debug messages are enabled;
  an assertion site evaluates its condition, and reports a failure with its own
  file, line and expression text, only while assertions are enabled. The macros
  below are the one way every site does so.
**/
#ifndef VOREL_DIAGNOSTIC_RECORDS_LIB_H_
#define VOREL_DIAGNOSTIC_RECORDS_LIB_H_

#include "Base.h"
#include "BuildSettings.h"
#include "RecordLayout.h"
#include "Uefi/EfiStatus.h"

// TRUE when the debug property mask lets debug messages through. The mask is a
// build setting, so every site's test folds away.
inline constexpr BOOLEAN DebugMessagesEnabled (VOID)
{
  return (PcdDebugPropertyMask & DEBUG_PROPERTY_PRINT_ENABLED) != 0;
}

// TRUE when the debug property mask has assertions evaluated.
inline constexpr BOOLEAN AssertionsEnabled (VOID)
{
  return (PcdDebugPropertyMask & DEBUG_PROPERTY_ASSERT_ENABLED) != 0;
}

extern "C" {

// The print level that the management controller's settings select, read anew.
UINT32 EFIAPI ReadDebugPrintLevel (VOID);

// Sends a debug message record of ErrorLevel, Format and its arguments.
VOID EFIAPI ReportDebugMessage (IN UINT32 ErrorLevel, IN CONST CHAR8 *Format, ...);

// Sends an assertion record, then takes the configured assertion action.
VOID EFIAPI ReportAssertion (IN CONST CHAR8 *FileName, IN UINT32 LineNumber, IN CONST CHAR8 *Description);

}

// DEBUG ((Level, Format, ...)): a debug message under the convention.
#define DEBUG(Arguments)                  \
  do {                                    \
    if (DebugMessagesEnabled ()) {        \
      ReportDebugMessage Arguments;       \
    }                                     \
  } while (FALSE)

// ASSERT (Condition, "expression text"): the text is what the record carries.
#define ASSERT(Condition, Description)                          \
  do {                                                          \
    if (AssertionsEnabled () && !(Condition)) {                 \
      ReportAssertion (__FILE__, __LINE__, (Description));      \
    }                                                           \
  } while (FALSE)

// ASSERT_EFI_ERROR (Status): for an error status, the status message and then
// the assertion "!EFI_ERROR (Status)".
#define ASSERT_EFI_ERROR(StatusValue)                                              \
  do {                                                                             \
    if (AssertionsEnabled ()) {                                                    \
      EFI_STATUS AssertedStatus_ = (StatusValue);                                  \
      if (EFI_ERROR (AssertedStatus_)) {                                           \
        DEBUG ((DEBUG_ERROR, "\nASSERT_EFI_ERROR (Status = %r)\n", AssertedStatus_)); \
        ReportAssertion (__FILE__, __LINE__, "!EFI_ERROR (Status)");               \
      }                                                                            \
    }                                                                              \
  } while (FALSE)

#endif
