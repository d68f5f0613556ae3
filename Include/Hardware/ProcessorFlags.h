/** @file
  Bits of the IA32 flags register that the module reads and the platform's processors set.
**/
#ifndef VOREL_PROCESSOR_FLAGS_H_
#define VOREL_PROCESSOR_FLAGS_H_

// Bit 1, which always reads 1 on every IA32 processor.
#define IA32_EFLAGS_RESERVED_ONE  0x00000002u
// Interrupt-enable flag.
#define IA32_EFLAGS_IF            0x00000200u

#endif
