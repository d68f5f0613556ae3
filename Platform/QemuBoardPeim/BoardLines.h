/** @file
  The lines the QEMU board writes to the debug console, each starting with a
  fixed prefix so that a host finds them among the firmware's own output:
    vorel-record KIND SIZE BYTES          one event record (hexadecimal)
    vorel-diagnostic KIND SIZE BYTES      a debug message or assertion record the module
                                          reported: its kind as the listener's log names
                                          it, then its bytes after the data header
    vorel-board router STATUS             the registration with the router
    vorel-board clock-before REGISTERS    the clock before the module starts (0x00-0x0D, 0x32)
    vorel-board clock-after REGISTERS     the clock once the module has started (at its registration)
    vorel-board clock-end REGISTERS       the clock once every report is replayed
    vorel-replay report INDEX             report INDEX (from 0) is made next
    vorel-replay address ADDRESS          where its payload lay (the reporter's buffer)
    vorel-replay result STATUS            what the worker returned for it, if it was called
    vorel-replay replayed COUNT           the host's reports are all replayed
    vorel-replay no-file STATUS | bad-file AT
**/
#ifndef VOREL_QEMU_BOARD_LINES_H_
#define VOREL_QEMU_BOARD_LINES_H_

#define BOARD_LINE_RECORD        "vorel-record "
#define BOARD_LINE_DIAGNOSTIC    "vorel-diagnostic "
#define BOARD_LINE_BOARD         "vorel-board "
#define BOARD_LINE_REPLAY        "vorel-replay "
#define BOARD_OUTCOME_ROUTER     "router "
#define BOARD_CLOCK_BEFORE       "clock-before"
#define BOARD_CLOCK_AFTER        "clock-after"
#define BOARD_CLOCK_END          "clock-end"
#define BOARD_OUTCOME_REPORT     "report "
#define BOARD_OUTCOME_ADDRESS    "address "
#define BOARD_OUTCOME_RESULT     "result "
#define BOARD_OUTCOME_REPLAYED   "replayed "
#define BOARD_OUTCOME_NO_FILE    "no-file "
#define BOARD_OUTCOME_BAD_FILE   "bad-file "

#endif
