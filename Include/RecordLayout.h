/** @file
  The numbers that describe what the module hands out, for everyone who reads
  it: the data types of a report's data block, the error levels of the module's
  messages, and the sizes and field offsets of the event record handed to the
  event log (a 16-bit tag, the 28-byte header, up to 228 payload bytes;
  little-endian and byte-packed).

  Self-contained on <stdint.h>: the module's headers take these from here, and
  so do the host tools that decode records and messages.
**/
#ifndef VOREL_RECORD_LAYOUT_H_
#define VOREL_RECORD_LAYOUT_H_

#include <stdint.h>

// How the payload of a report is found (VOREL_EVENT_CODE_DATA.DataType).
#define VOREL_DATA_TYPE_TABLE_TEXT  0
#define VOREL_DATA_TYPE_SIZED       3
#define VOREL_DATA_TYPE_TEXT        9

// Error levels of the module's own messages.
#define DEBUG_ERROR  0x80000000u
#define DEBUG_INFO   0x00000040u

// The event record: tag, header, payload.
#define EVENT_RECORD_TAG_SIZE      2
#define EVENT_HEADER_SIZE          28
#define EVENT_RECORD_MAXIMUM_DATA  228
#define EVENT_HEADER_MARKER        1

// Field offsets within the header (EVENT_HEADER).
#define EVENT_HEADER_LENGTH_OFFSET      0
#define EVENT_HEADER_VALUE_OFFSET       2
#define EVENT_HEADER_MARKER_OFFSET      6
#define EVENT_HEADER_SEVERITY_OFFSET    7
#define EVENT_HEADER_CLASS_OFFSET       8
#define EVENT_HEADER_CODE_OFFSET        10
#define EVENT_HEADER_FIRST_TIME_OFFSET  12
#define EVENT_HEADER_LAST_TIME_OFFSET   18
#define EVENT_HEADER_COUNT_OFFSET       24
#define EVENT_STAMP_SIZE                6

#endif
