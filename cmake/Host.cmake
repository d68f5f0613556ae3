# The 64-bit host build: device models, the IA32 emulator that runs the real
# images on them, vorel-sim, the system and tool tests and the benchmarks.
include(${VOREL_SOURCE_ROOT}/cmake/HostCommon.cmake)

set(VOREL_IMAGE_DIR "" CACHE PATH "Folder holding the built IA32 images")
set(VOREL_NATIVE_DIR ${VOREL_SOURCE_ROOT}/build/native CACHE PATH
    "Native build holding vorel-sim-native and vorel-native-throughput (differential test, benchmark)")

vorel_add_host_library(VorelMachine ${VOREL_MACHINE_SOURCES})

foreach(part Platform/DebugInfo Platform/Emulator Platform/Debugger Tools Tools/vorel-ffs Tests/ImageFormat
             Tests/DebugInfo Tests/Emulator Tests/System Tests/Tool Tests/Debugger Tests/Fuzz/Image Tests/Scripts
             Benchmarks)
  add_subdirectory(${VOREL_SOURCE_ROOT}/${part} ${CMAKE_BINARY_DIR}/${part})
endforeach()

include(${VOREL_SOURCE_ROOT}/cmake/Install.cmake)
