# The native 32-bit build: the module's sources unchanged, the substitute platform
# and the tests in one IA32 Linux process. Only the processor seam differs from the
# image: Platform/HostCpu replaces the inline assembly.
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")

option(VOREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VOREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

include(${VOREL_SOURCE_ROOT}/cmake/HostCommon.cmake)

# The module, compiled as for the image but by the native compiler.
add_library(VorelModule STATIC ${VOREL_MODULE_SOURCES})
target_include_directories(VorelModule PUBLIC ${VOREL_SOURCE_ROOT}/Include)
target_compile_options(VorelModule PRIVATE ${VOREL_MODULE_FLAGS})

# Coverage of the module's own lines, functions and branches (scripts/coverage).
option(VOREL_COVERAGE "Measure the module's coverage with gcov" OFF)
if(VOREL_COVERAGE)
  target_compile_options(VorelModule PRIVATE --coverage)
  target_link_options(VorelModule INTERFACE --coverage)
endif()

# The substitute firmware: freestanding like the module.
add_library(VorelFirmware STATIC ${VOREL_FIRMWARE_SOURCES})
target_include_directories(VorelFirmware PUBLIC ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
target_compile_options(VorelFirmware PRIVATE ${VOREL_MODULE_FLAGS})

# Device models and the processor backend that reaches them.
file(GLOB VOREL_HOST_CPU_SOURCES CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Platform/HostCpu/*.cpp)
vorel_add_host_library(VorelMachine ${VOREL_MACHINE_SOURCES} ${VOREL_HOST_CPU_SOURCES})

include(${VOREL_SOURCE_ROOT}/cmake/HeaderCheck.cmake)
vorel_add_header_check("${VOREL_MODULE_FLAGS}")

include(${VOREL_SOURCE_ROOT}/Tests/Native.cmake)

# vorel-sim-native: the tool's scenario runner with the module linked natively.
add_subdirectory(${VOREL_SOURCE_ROOT}/Tools ${CMAKE_BINARY_DIR}/Tools)
add_subdirectory(${VOREL_SOURCE_ROOT}/Benchmarks ${CMAKE_BINARY_DIR}/Benchmarks)
