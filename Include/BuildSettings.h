/** @file
  Build-time settings of the module, fixed when the image is built.
**/
#ifndef VOREL_BUILD_SETTINGS_H_
#define VOREL_BUILD_SETTINGS_H_

#include "Base.h"

// Debug property mask: bit 0 assertions evaluated, bit 1 debug messages produced.
inline constexpr UINT8 PcdDebugPropertyMask = 0x2F;
#define DEBUG_PROPERTY_ASSERT_ENABLED  0x01
#define DEBUG_PROPERTY_PRINT_ENABLED   0x02

// Status-code property mask: which kinds of report the module makes.
inline constexpr UINT8 PcdReportStatusCodePropertyMask = 0x07;
#define REPORT_STATUS_CODE_PROGRESS_ENABLED  0x01
#define REPORT_STATUS_CODE_ERROR_ENABLED     0x02
#define REPORT_STATUS_CODE_DEBUG_ENABLED     0x04

// 0: no limit on ASCII string lengths.
inline constexpr UINT32 PcdMaximumAsciiStringLength = 0;

// 0: the PEI services revision is not checked at entry.
inline constexpr UINT32 PcdMinimumPeiServicesRevision = 0;

// The ACPI power-management timer is the 32-bit port at base + 8.
inline constexpr UINT16 PcdAcpiIoPortBaseAddress = 0x0400;
inline constexpr UINT8  PcdAcpiPmTimerWidth      = 24;

// Microseconds to wait for the real-time clock to leave an update cycle.
inline constexpr UINT32 PcdRealTimeClockUpdateTimeout = 100000;

// Index and data port of the CMOS extended bank.
inline constexpr UINT8 PcdCmosExtendedBankIndexPort = 0x72;
inline constexpr UINT8 PcdCmosExtendedBankDataPort  = 0x73;

// Upper bound for management-controller settings offsets.
inline constexpr UINT32 PcdBiosNvramRegionSize = 0x000C0000;

// PCI bus of the management controller's settings function.
inline constexpr UINT8 PcdManagementControllerPciBus = 1;

#endif
