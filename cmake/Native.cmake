# The native 32-bit build: the module's sources unchanged, the substitute platform
# and the tests in one IA32 Linux process. Only the processor seam differs from the
# image: Platform/HostCpu replaces the inline assembly.
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
enable_language(C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
enable_testing()

option(VOREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VOREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# GoogleTest from the sources that Debian's googletest package installs.
set(VOREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VOREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(VOREL_HOST_FLAGS -Wall -Wextra -Werror -fmacro-prefix-map=${VOREL_SOURCE_ROOT}/=)

# The module, compiled as for the image but by the native compiler.
add_library(VorelModule STATIC ${VOREL_MODULE_SOURCES})
target_include_directories(VorelModule PUBLIC ${VOREL_SOURCE_ROOT}/Include)
target_compile_options(VorelModule PRIVATE ${VOREL_MODULE_FLAGS})

# The substitute firmware: freestanding like the module.
if(VOREL_FIRMWARE_SOURCES)
  add_library(VorelFirmware STATIC ${VOREL_FIRMWARE_SOURCES})
  target_include_directories(VorelFirmware PUBLIC ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
  target_compile_options(VorelFirmware PRIVATE ${VOREL_MODULE_FLAGS})
else()
  add_library(VorelFirmware INTERFACE)
endif()

# Device models and the processor backend that reaches them.
file(GLOB VOREL_HOST_CPU_SOURCES CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Platform/HostCpu/*.cpp)
add_library(VorelMachine STATIC ${VOREL_MACHINE_SOURCES} ${VOREL_HOST_CPU_SOURCES})
target_include_directories(VorelMachine PUBLIC ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
target_compile_options(VorelMachine PRIVATE ${VOREL_HOST_FLAGS})

if(VOREL_RENDERING_SOURCES)
  add_library(VorelRendering STATIC ${VOREL_RENDERING_SOURCES})
  target_include_directories(VorelRendering PUBLIC ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
  target_compile_options(VorelRendering PRIVATE ${VOREL_HOST_FLAGS})
else()
  add_library(VorelRendering INTERFACE)
endif()

include(${VOREL_SOURCE_ROOT}/cmake/HeaderCheck.cmake)
vorel_add_header_check("${VOREL_MODULE_FLAGS}")

include(${VOREL_SOURCE_ROOT}/Tests/Native.cmake)

# vorel-sim-native: the tool's scenario runner with the module linked natively.
add_subdirectory(${VOREL_SOURCE_ROOT}/Tools ${CMAKE_BINARY_DIR}/Tools)
