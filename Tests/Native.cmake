# Native test programs. Both compile the module's sources unchanged:
#   VorelUnitTests        - the module's parts; the two diagnostics calls are wrapped
#                           at link time, so every message and assertion a path raises
#                           is recorded as the call it is (level, format, arguments;
#                           file, line, expression)
#   VorelIntegrationTests - the whole module with its real diagnostics records, seen
#                           as the platform's status-code listener sees them
#   VorelBoardTests       - the module built for the product's board against its
#                           board file: the table, its texts, the board's devices
include(GoogleTest)

file(GLOB VOREL_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Tests/Support/*.cpp)
add_library(VorelTestSupport STATIC ${VOREL_TEST_SUPPORT_SOURCES})
target_include_directories(VorelTestSupport PUBLIC ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
target_compile_options(VorelTestSupport PRIVATE ${VOREL_HOST_FLAGS})
target_link_libraries(VorelTestSupport PUBLIC VorelModule VorelFirmware VorelMachine VorelRendering GTest::gtest)

# The tests of a folder and of every folder below it (Tests/Unit mirrors the source tree).
function(vorel_add_native_tests name folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${VOREL_HOST_FLAGS})
  target_link_libraries(${name} PRIVATE VorelTestSupport GTest::gtest_main ${ARGN})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}.")
endfunction()

# The module's own tests hold the default board's build to the module's
# definition; the board tests hold every board's build to its board file.
if(VOREL_BOARD STREQUAL "default")
  vorel_add_native_tests(VorelUnitTests Unit
    -Wl,--wrap=ReportDebugMessage -Wl,--wrap=ReportAssertion
    # The fallback status-code hooks do nothing visible; the unit tests record their calls.
    -Wl,--wrap=FallbackStatusCodeInit -Wl,--wrap=FallbackStatusCodeReport)
  vorel_add_native_tests(VorelIntegrationTests Integration)
endif()
vorel_add_native_tests(VorelBoardTests Board VorelSimCore)
target_compile_definitions(VorelBoardTests PRIVATE VOREL_BOARD_FILE="${VOREL_SOURCE_ROOT}/${VOREL_BOARD_FILE}")
