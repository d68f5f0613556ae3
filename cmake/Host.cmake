# The 64-bit host build: device models, the IA32 emulator that runs the real
# images on them, vorel-sim and the system tests.
enable_language(C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
enable_testing()

set(VOREL_IMAGE_DIR "" CACHE PATH "Folder holding the built IA32 images")
set(VOREL_HOST_FLAGS -Wall -Wextra -Werror -fmacro-prefix-map=${VOREL_SOURCE_ROOT}/=)

set(VOREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VOREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(VorelMachine STATIC ${VOREL_MACHINE_SOURCES})
target_include_directories(VorelMachine PUBLIC ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
target_compile_options(VorelMachine PRIVATE ${VOREL_HOST_FLAGS})

if(VOREL_RENDERING_SOURCES)
  add_library(VorelRendering STATIC ${VOREL_RENDERING_SOURCES})
  target_include_directories(VorelRendering PUBLIC ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
  target_compile_options(VorelRendering PRIVATE ${VOREL_HOST_FLAGS})
else()
  add_library(VorelRendering INTERFACE)
endif()

foreach(part Platform/Emulator Tools Tests/System Benchmarks)
  add_subdirectory(${VOREL_SOURCE_ROOT}/${part} ${CMAKE_BINARY_DIR}/${part})
endforeach()
if(EXISTS ${VOREL_SOURCE_ROOT}/Tests/Tool/CMakeLists.txt)
  add_subdirectory(${VOREL_SOURCE_ROOT}/Tests/Tool ${CMAKE_BINARY_DIR}/Tests/Tool)
endif()
