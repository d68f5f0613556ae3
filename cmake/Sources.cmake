# Source lists shared by every product. Each folder's files are found by name, so
# a new file joins its product without editing the build.

set(VOREL_SOURCE_ROOT ${CMAKE_CURRENT_SOURCE_DIR})

# The module: everything under Universal/ and Library/ except the processor seam,
# whose inline-assembly form (*Ia32.cpp) only the image uses.
file(GLOB_RECURSE VOREL_MODULE_ALL_SOURCES CONFIGURE_DEPENDS
  ${VOREL_SOURCE_ROOT}/Universal/*.cpp ${VOREL_SOURCE_ROOT}/Library/*.cpp)
set(VOREL_MODULE_SOURCES ${VOREL_MODULE_ALL_SOURCES})
list(FILTER VOREL_MODULE_SOURCES EXCLUDE REGEX "Ia32\\.cpp$")
set(VOREL_PROCESSOR_IA32_SOURCE ${VOREL_SOURCE_ROOT}/Library/BaseSupport/ProcessorInstructionsIa32.cpp)

# The substitute firmware: freestanding, so it builds both natively and as an image.
file(GLOB VOREL_FIRMWARE_SOURCES CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Platform/Firmware/*.cpp)

# Device models and the port bus: host C++, built for 32 and 64 bits.
file(GLOB VOREL_MACHINE_SOURCES CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Platform/Machine/*.cpp)

# Host-side rendering of what the platform received (messages as text, records
# decoded): host C++, used by the native tests and by the host tools.
file(GLOB VOREL_RENDERING_SOURCES CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Platform/Rendering/*.cpp)

# Module flags common to the image and the native build: freestanding C++ with no
# exceptions, no RTTI, no thread-safe statics and repository-relative file names.
set(VOREL_MODULE_FLAGS
  -std=c++20 -ffreestanding -fno-builtin -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-stack-protector -Wall -Wextra -Werror
  -fmacro-prefix-map=${VOREL_SOURCE_ROOT}/=)

# The QEMU board's PEIM: freestanding, built as an image only (it drives QEMU's
# own devices); it replays reports with the substitute firmware's reporter, callback
# table and worker-result log, and tells the module's diagnostics records as its
# listener does.
file(GLOB VOREL_QEMU_BOARD_PEIM_SOURCES CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Platform/QemuBoardPeim/*.cpp)
list(APPEND VOREL_QEMU_BOARD_PEIM_SOURCES
  ${VOREL_SOURCE_ROOT}/Platform/Firmware/EventReporter.cpp
  ${VOREL_SOURCE_ROOT}/Platform/Firmware/FirmwareSupport.cpp
  ${VOREL_SOURCE_ROOT}/Platform/Firmware/StatusCodeCallbacks.cpp
  ${VOREL_SOURCE_ROOT}/Platform/Firmware/WorkerResultLog.cpp)
