/** @file
  What follows a failed assertion, as the CMOS action byte selects it.
**/
#ifndef VOREL_ASSERTION_ACTION_H_
#define VOREL_ASSERTION_ACTION_H_

#include "Base.h"

extern "C" {

// 0: return; 2: breakpoint, then return; anything else: a dead loop that only a
// debugger releases. The byte is read once when it is 0, twice otherwise, and
// the second read decides.
VOID EFIAPI TakeAssertionAction (VOID);

}

#endif
