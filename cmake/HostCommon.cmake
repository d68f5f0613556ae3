# What the native and the host build share: C++20, GoogleTest from the sources
# that Debian's googletest package installs, the warnings of host code, and the
# libraries of host C++ (device models, rendering) built for that product's ABI.
enable_language(C CXX)
include(${VOREL_SOURCE_ROOT}/cmake/HostFlags.cmake)
enable_testing()

set(VOREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VOREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)


# vorel_add_host_library(NAME SOURCES...): a static library of host C++.
function(vorel_add_host_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
  target_compile_options(${name} PRIVATE ${VOREL_HOST_FLAGS})
endfunction()

vorel_add_host_library(VorelRendering ${VOREL_RENDERING_SOURCES})
