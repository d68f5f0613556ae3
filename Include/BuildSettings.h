/** @file
  Build-time settings of the module, fixed when the image is built. Their values
  are the board's (BoardSettings.h, written from Boards/<board>/board.toml); this
  header names the bits of the two property masks.
**/
#ifndef VOREL_BUILD_SETTINGS_H_
#define VOREL_BUILD_SETTINGS_H_

#include "Base.h"
#include "BoardSettings.h"

// Debug property mask: bit 0 assertions evaluated, bit 1 debug messages produced.
#define DEBUG_PROPERTY_ASSERT_ENABLED  0x01
#define DEBUG_PROPERTY_PRINT_ENABLED   0x02

// Status-code property mask: which kinds of report the module makes.
#define REPORT_STATUS_CODE_PROGRESS_ENABLED  0x01
#define REPORT_STATUS_CODE_ERROR_ENABLED     0x02
#define REPORT_STATUS_CODE_DEBUG_ENABLED     0x04

#endif
