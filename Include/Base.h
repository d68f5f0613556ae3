/** @file
  Base types and macros of the module: fixed-width integers, booleans, the
  calling-convention and parameter annotations, and layout-check helpers.

  The module is IA32 only; the native test build is 32-bit as well, so UINTN and
  pointers are 4 bytes in both worlds and every layout below is the real one.
**/
#ifndef VOREL_BASE_H_
#define VOREL_BASE_H_

#include <stddef.h>
#include <stdint.h>
#include <stdarg.h>

typedef uint8_t   UINT8;
typedef uint16_t  UINT16;
typedef uint32_t  UINT32;
typedef uint64_t  UINT64;
typedef int8_t    INT8;
typedef int16_t   INT16;
typedef int32_t   INT32;
typedef int64_t   INT64;
typedef uint32_t  UINTN;
typedef int32_t   INTN;
typedef UINT8     BOOLEAN;
typedef char      CHAR8;
typedef uint16_t  CHAR16;
typedef void      VOID;

#define TRUE   ((BOOLEAN)1)
#define FALSE  ((BOOLEAN)0)

#define IN
#define OUT
#define OPTIONAL
#define CONST  const

// IA32 firmware interfaces use the C calling convention, which is the default of
// both the image compiler and the native 32-bit compiler.
#define EFIAPI

#define MAX_ADDRESS  ((UINTN)0xFFFFFFFF)

// Integers as the module stores them in memory regardless of alignment.
typedef UINT16 __attribute__ ((aligned (1), may_alias)) UNALIGNED_UINT16;
typedef UINT32 __attribute__ ((aligned (1), may_alias)) UNALIGNED_UINT32;
typedef UINT64 __attribute__ ((aligned (1), may_alias)) UNALIGNED_UINT64;

#define VOREL_PACKED  __attribute__ ((packed))

static_assert (sizeof (UINTN) == 4, "the module is built for IA32 only");
static_assert (sizeof (VOID *) == 4, "pointers are 32 bits in every build of the module");

#endif
