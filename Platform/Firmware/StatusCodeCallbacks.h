/** @file
  The callbacks registered with a status-code handler, in a fixed table in
  registration order, and their calling: one table that the substitute
  Foundation's handler and relay use, and the QEMU board's handler too.

  The two helpers are inline so that each caller compiles them into its own
  frame, as if written there: the firmware image's measured stack and
  instruction counts are those of its own code.
**/
#ifndef VOREL_PLATFORM_STATUS_CODE_CALLBACKS_H_
#define VOREL_PLATFORM_STATUS_CODE_CALLBACKS_H_

#include "Base.h"
#include "Ppi/StatusCodeHandler.h"

#define STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS  8

typedef struct {
  // Callbacks held, in Callbacks[0 .. Count - 1].
  UINT32                Count;
  // Every call of the handler PPI's Register, refused ones included.
  UINT32                RegisterCalls;
  STATUS_CODE_CALLBACK  Callbacks[STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS];
} STATUS_CODE_HANDLER_STORAGE;

static_assert (offsetof (STATUS_CODE_HANDLER_STORAGE, RegisterCalls) == 4, "RegisterCalls at 4");
static_assert (offsetof (STATUS_CODE_HANDLER_STORAGE, Callbacks) == 8, "Callbacks at 8");

extern "C" {

extern STATUS_CODE_HANDLER_STORAGE gStatusCodeHandler;

// Forgets every callback and every Register call.
VOID EFIAPI StatusCodeHandlerReset (VOID);

}

// Keeps Callback after the others: EFI_INVALID_PARAMETER for a null callback,
// EFI_OUT_OF_RESOURCES when the table is full. The same callback may be kept twice.
inline EFI_STATUS StatusCodeCallbacksAdd (IN STATUS_CODE_CALLBACK Callback)
{
  if (Callback == nullptr) {
    return EFI_INVALID_PARAMETER;
  }

  if (gStatusCodeHandler.Count == STATUS_CODE_HANDLER_MAXIMUM_CALLBACKS) {
    return EFI_OUT_OF_RESOURCES;
  }

  gStatusCodeHandler.Callbacks[gStatusCodeHandler.Count++] = Callback;
  return EFI_SUCCESS;
}

// Calls every callback with one status code, in registration order; their
// answers are not looked at.
inline VOID StatusCodeCallbacksCallEach (
  IN EFI_STATUS_CODE_TYPE   Type,
  IN EFI_STATUS_CODE_VALUE  Value,
  IN CONST VOID             *Data OPTIONAL,
  IN UINT32                 Instance,
  IN CONST EFI_GUID         *CallerId OPTIONAL
  )
{
  // The count is read on every pass: a callback may register another one.
  for (UINT32 Index = 0; Index < gStatusCodeHandler.Count; Index++) {
    gStatusCodeHandler.Callbacks[Index] (Type, Value, Data, Instance, CallerId);
  }
}

#endif
