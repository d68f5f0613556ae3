/** @file
  The board's event-log PPI: each record goes to the debug console as one line.
**/
#ifndef VOREL_QEMU_BOARD_DEBUG_CONSOLE_EVENT_LOG_H_
#define VOREL_QEMU_BOARD_DEBUG_CONSOLE_EVENT_LOG_H_

#include "Ppi/EventLog.h"

extern "C" {

extern EVENT_LOG_PPI gDebugConsoleEventLog;

}

#endif
