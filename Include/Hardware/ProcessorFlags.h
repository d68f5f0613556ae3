/** @file
  Bits of the IA32 flags register that the code reads.
**/
#ifndef VOREL_PROCESSOR_FLAGS_H_
#define VOREL_PROCESSOR_FLAGS_H_

// Interrupt-enable flag.
#define IA32_EFLAGS_IF  0x00000200u

#endif
