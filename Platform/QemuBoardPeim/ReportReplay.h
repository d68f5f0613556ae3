/** @file
  The replay of the reports the host supplied through the firmware
  configuration file: each one reported through the Foundation's own
  ReportStatusCode, so it takes the real Foundation's path to the listeners.
**/
#ifndef VOREL_QEMU_BOARD_REPORT_REPLAY_H_
#define VOREL_QEMU_BOARD_REPORT_REPLAY_H_

#include "Base.h"

extern "C" {

// Replays every report of the file, in order, and writes one line saying how
// many were replayed (or why none were) to the debug console.
VOID EFIAPI ReplayHostReports (VOID);

}

#endif
