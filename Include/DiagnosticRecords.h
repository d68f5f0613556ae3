/** @file
  The two diagnostics records the module reports as status-code extended data:
  the debug message record (level, packed arguments, format) and the assertion
  record (line, file path, expression text). Little-endian and byte-packed.

  Self-contained on <stdint.h>: the platform's listener, its host-side renderer
  and the 64-bit tools read the same layouts.
**/
#ifndef VOREL_DIAGNOSTIC_RECORDS_H_
#define VOREL_DIAGNOSTIC_RECORDS_H_

#include <stddef.h>
#include <stdint.h>

// Status code values of the two records (class 0x03, subclass 0x05).
inline constexpr uint32_t DIAGNOSTIC_DEBUG_MESSAGE_VALUE = 0x03050000u;
inline constexpr uint32_t DIAGNOSTIC_ASSERTION_VALUE     = 0x03050007u;

// Debug message record: the arguments back to back (4 or 8 bytes each, no
// alignment), then the format with its zero at offset 100.
inline constexpr uint32_t DEBUG_MESSAGE_ARGUMENT_AREA_SIZE = 96;
inline constexpr uint32_t DEBUG_MESSAGE_MAXIMUM_FORMAT_SIZE = 104;

typedef struct {
  uint32_t  ErrorLevel;
  uint8_t   Arguments[DEBUG_MESSAGE_ARGUMENT_AREA_SIZE];
  char      Format[DEBUG_MESSAGE_MAXIMUM_FORMAT_SIZE];
} __attribute__ ((packed)) DEBUG_MESSAGE_RECORD;

inline constexpr uint32_t DEBUG_MESSAGE_FORMAT_OFFSET = offsetof (DEBUG_MESSAGE_RECORD, Format);

static_assert (offsetof (DEBUG_MESSAGE_RECORD, Arguments) == 4, "arguments at 4");
static_assert (offsetof (DEBUG_MESSAGE_RECORD, Format) == 100, "format at 100");
static_assert (sizeof (DEBUG_MESSAGE_RECORD) == 204, "a debug message record is at most 204 bytes");

// How a debug message takes its arguments from the caller's list, the rule by
// which the module packs them and the renderer reads them back: whole 32-bit
// words, one for each '*' of a directive and DebugArgumentSize bytes for its
// conversion.
inline constexpr uint32_t DEBUG_ARGUMENT_WORD_SIZE = sizeof (uint32_t);
inline constexpr uint32_t DEBUG_ARGUMENT_LONG_SIZE = sizeof (uint64_t);

// 1 for a flag, width or precision character, which a directive passes over;
// 0 otherwise. A byte, as the module's BOOLEAN.
inline constexpr uint8_t DebugFormatIsFlag (char Character)
{
  return (Character == '.') || (Character == '-') || (Character == '+') || (Character == ' ') ||
         ((Character >= '0') && (Character <= '9'));
}

// 1 for the long mark, which a directive passes over as well; 0 otherwise.
inline constexpr uint8_t DebugFormatIsLongMark (char Character)
{
  return (Character == 'l') || (Character == 'L');
}

// 8 bytes for a p, X, x or d conversion with the long mark, 4 for another of
// those and for s, S, a, g, t, c, r; none for any other conversion character.
inline constexpr uint32_t DebugArgumentSize (char Conversion, bool Long)
{
  switch (Conversion) {
    case 'p':
    case 'X':
    case 'x':
    case 'd':
      return Long ? DEBUG_ARGUMENT_LONG_SIZE : DEBUG_ARGUMENT_WORD_SIZE;
    case 's':
    case 'S':
    case 'a':
    case 'g':
    case 't':
    case 'c':
    case 'r':
      return DEBUG_ARGUMENT_WORD_SIZE;
    default:
      return 0;
  }
}

// Assertion record: a 32-byte head shaped like the standard debug-assert data,
// of which only the line is filled in, then the path and the expression text,
// each with its zero. At most 200 bytes.
inline constexpr uint32_t ASSERTION_RECORD_SIZE = 200;
inline constexpr uint32_t ASSERTION_RECORD_DATA_HEADER_SIZE = 20;
inline constexpr uint32_t ASSERTION_RECORD_TEXT_SIZE = 168;

typedef struct {
  uint8_t   DataHeader[ASSERTION_RECORD_DATA_HEADER_SIZE];
  uint32_t  LineNumber;
  uint32_t  FileNameSize;
  uint32_t  FileNameReference;
  char      Text[ASSERTION_RECORD_TEXT_SIZE];
} __attribute__ ((packed)) ASSERTION_RECORD;

inline constexpr uint32_t ASSERTION_RECORD_TEXT_OFFSET = offsetof (ASSERTION_RECORD, Text);

static_assert (offsetof (ASSERTION_RECORD, LineNumber) == 20, "line number at 20");
static_assert (offsetof (ASSERTION_RECORD, FileNameSize) == 24, "file-name size field at 24");
static_assert (offsetof (ASSERTION_RECORD, FileNameReference) == 28, "file-name reference field at 28");
static_assert (offsetof (ASSERTION_RECORD, Text) == 32, "file path at 32");
static_assert (sizeof (ASSERTION_RECORD) == ASSERTION_RECORD_SIZE, "an assertion record is at most 200 bytes");

#endif
