# The host programs the image build runs (vorel-ffs), built with the host
# compiler in a tree of their own inside the image build.
enable_language(CXX)
include(${VOREL_SOURCE_ROOT}/cmake/HostFlags.cmake)
add_subdirectory(${VOREL_SOURCE_ROOT}/Tools/vorel-ffs ${CMAKE_BINARY_DIR}/Tools/vorel-ffs)
