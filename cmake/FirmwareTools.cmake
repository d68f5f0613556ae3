# The host programs the builds run (vorel-ffs, vorel-board), built with the host
# compiler in a tree of their own inside each build that runs them.
enable_language(CXX)
include(${VOREL_SOURCE_ROOT}/cmake/HostFlags.cmake)
add_subdirectory(${VOREL_SOURCE_ROOT}/Tools/vorel-ffs ${CMAKE_BINARY_DIR}/Tools/vorel-ffs)
add_subdirectory(${VOREL_SOURCE_ROOT}/Tools/vorel-board ${CMAKE_BINARY_DIR}/Tools/vorel-board)
