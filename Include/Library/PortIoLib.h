/** @file
  I/O ports, the interrupt flag and the CMOS extended-bank read of the assertion
  action byte. No other code of the module executes a port instruction.
**/
#ifndef VOREL_PORT_IO_LIB_H_
#define VOREL_PORT_IO_LIB_H_

#include "Base.h"

extern "C" {

UINT8  EFIAPI PortRead8 (IN UINT16 Port);
VOID   EFIAPI PortWrite8 (IN UINT16 Port, IN UINT8 Value);
UINT32 EFIAPI PortRead32 (IN UINT16 Port);
VOID   EFIAPI PortWrite32 (IN UINT16 Port, IN UINT32 Value);

// The byte in CMOS extended-bank register 0x80; the bank's index port is restored.
UINT8 EFIAPI ReadAssertAction (VOID);

UINTN   EFIAPI ReadFlagsRegister (VOID);
BOOLEAN EFIAPI GetInterruptState (VOID);
VOID    EFIAPI EnableInterrupts (VOID);
VOID    EFIAPI DisableInterrupts (VOID);

// Returns the interrupt state before the call; interrupts are disabled on return.
BOOLEAN EFIAPI SaveInterruptFlagAndDisable (VOID);
BOOLEAN EFIAPI RestoreInterruptFlag (IN BOOLEAN Enabled);

}

#endif
