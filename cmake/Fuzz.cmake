# The fuzz build: libFuzzer targets made with the compiler and flags it is given,
# so a fuzzing service's CC, CXX, CFLAGS, CXXFLAGS and LIB_FUZZING_ENGINE build the
# same targets as the `fuzz` preset does here.
#   VOREL_FUZZ_ARCHITECTURE i386   - the module's native targets (the flags carry -m32)
#   VOREL_FUZZ_ARCHITECTURE x86_64 - the host targets (the scenario parser, the
#                                    record-dump reader, the real image under
#                                    emulation)
set(VOREL_FUZZING_ENGINE "-fsanitize=fuzzer" CACHE STRING "Link flags of the fuzzing engine (LIB_FUZZING_ENGINE)")
set(VOREL_FUZZ_ARCHITECTURE "i386" CACHE STRING "Targets to build: i386 (the module, natively) or x86_64 (host)")
set_property(CACHE VOREL_FUZZ_ARCHITECTURE PROPERTY STRINGS i386 x86_64)
# A factor on the inputs each target runs with a fixed seed in the tests (1: as
# each target states them), for a longer run in CI or a quick one.
set(VOREL_FUZZ_RUNS_FACTOR "1" CACHE STRING "Factor on each target's inputs in the fixed test run")

include(${VOREL_SOURCE_ROOT}/cmake/HostCommon.cmake)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Host headers silence GCC's own warnings by name; clang does not know them all.
  list(APPEND VOREL_HOST_FLAGS -Wno-unknown-warning-option)
endif()
separate_arguments(VOREL_FUZZING_ENGINE_FLAGS NATIVE_COMMAND "${VOREL_FUZZING_ENGINE}")
# Code compiled without coverage feedback: the platform around the module.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VOREL_NO_FUZZ_COVERAGE -fno-sanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table)
endif()

# vorel_add_fuzz_tests(TARGET MAX_LEN RUNS FOLDER...): two tests of a libFuzzer
# target whose corpus is the files of FOLDERs (its seeds and its regressions/):
#   TARGET.ReplayCorpus - every file of the corpus, once each;
#   TARGET.FixedRun     - RUNS generated inputs from that corpus with seed 1, new
#                         inputs kept in the build tree, never in the source.
function(vorel_add_fuzz_tests target maxLength runs)
  math(EXPR runs "${runs} * ${VOREL_FUZZ_RUNS_FACTOR}")
  set(corpus)
  foreach(folder ${ARGN})
    file(GLOB files CONFIGURE_DEPENDS ${folder}/*)
    list(APPEND corpus ${files})
  endforeach()
  add_test(NAME ${target}.ReplayCorpus COMMAND ${target} -max_len=${maxLength} ${corpus})
  # What a fuzzing service takes: the program and its seeds as <target>_seed_corpus.zip.
  set(seedArchive ${CMAKE_CURRENT_BINARY_DIR}/${target}_seed_corpus.zip)
  set(archived)
  foreach(file ${corpus})
    file(RELATIVE_PATH relative ${VOREL_SOURCE_ROOT} ${file})
    list(APPEND archived ${relative})
  endforeach()
  add_custom_command(OUTPUT ${seedArchive}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${seedArchive} --format=zip -- ${archived}
    WORKING_DIRECTORY ${VOREL_SOURCE_ROOT} DEPENDS ${corpus} VERBATIM)
  add_custom_target(${target}SeedCorpus DEPENDS ${seedArchive})
  add_dependencies(fuzzers ${target} ${target}SeedCorpus)
  set_property(GLOBAL APPEND PROPERTY VOREL_FUZZ_TARGETS ${target})
  install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT fuzzers)
  install(FILES ${seedArchive} DESTINATION . COMPONENT fuzzers)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target}-corpus)
  add_test(NAME ${target}.FixedRun
    COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\"" fixed-run ${work}
            $<TARGET_FILE:${target}> -seed=1 -runs=${runs} -max_len=${maxLength} -timeout=20
            -print_final_stats=1 ${work} ${ARGN})
endfunction()

# Every target with its seed archive: `cmake --build . --target fuzzers`, then
# `cmake --install . --component fuzzers --prefix OUT`.
add_custom_target(fuzzers)

if(VOREL_FUZZ_ARCHITECTURE STREQUAL "i386")
  include(${VOREL_SOURCE_ROOT}/cmake/NativeLibraries.cmake)
  # Coverage feedback comes from the module alone: the platform around it is the
  # same for every input, and its fill and copy loops would cost every run.
  # The device models and the processor's port, counter, pause and flag
  # instructions are checked by the sanitizers in the native-sanitize unit tests;
  # here they touch only their own state, and the address checks and the
  # dynamic-type hash lookup on each of their member accesses would cost every
  # port access and counter read of every input. The rest of the backend (the
  # IDTR instructions, the store-dropping window), which reads and writes through
  # the module's pointers, keeps every check.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(VorelFirmware PRIVATE ${VOREL_NO_FUZZ_COVERAGE})
    target_compile_options(VorelMachine PRIVATE ${VOREL_NO_FUZZ_COVERAGE})
    set_source_files_properties(${VOREL_MACHINE_SOURCES} ${VOREL_SOURCE_ROOT}/Platform/HostCpu/HostProcessor.cpp
      PROPERTIES COMPILE_OPTIONS "-fno-sanitize=address;-fno-sanitize=vptr")
  endif()
  add_subdirectory(${VOREL_SOURCE_ROOT}/Tests/Fuzz/Native ${CMAKE_BINARY_DIR}/Tests/Fuzz/Native)
elseif(VOREL_FUZZ_ARCHITECTURE STREQUAL "x86_64")
  # The images of the board the targets are built for (build/image-<board> beside the default's).
  if(VOREL_BOARD STREQUAL "default")
    set(boardImages "${VOREL_SOURCE_ROOT}/build/image")
  else()
    set(boardImages "${VOREL_SOURCE_ROOT}/build/image-${VOREL_BOARD}")
  endif()
  set(VOREL_IMAGE_DIR "${boardImages}" CACHE PATH "Folder holding the built IA32 images")
  vorel_add_host_library(VorelMachine ${VOREL_MACHINE_SOURCES})
  foreach(part Platform/Debugger Platform/DebugInfo Platform/Emulator Tools Tools/vorel-ffs Tests/Fuzz/ScenarioParser Tests/Fuzz/RecordDump
               Tests/Fuzz/GdbSession Tests/Fuzz/Image)
    add_subdirectory(${VOREL_SOURCE_ROOT}/${part} ${CMAKE_BINARY_DIR}/${part})
  endforeach()
  # The image target's feedback is the module's own, through its extra counters.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    foreach(platformLibrary VorelDebugger VorelGdbStub VorelDebugInfo VorelEmulator VorelMachine VorelRendering VorelImageFormat VorelImageFuzzCase)
      target_compile_options(${platformLibrary} PRIVATE ${VOREL_NO_FUZZ_COVERAGE})
    endforeach()
  endif()
else()
  message(FATAL_ERROR "VOREL_FUZZ_ARCHITECTURE must be i386 or x86_64, not '${VOREL_FUZZ_ARCHITECTURE}'")
endif()

# The fuzzing service's build script, run here as the service runs it, for both
# architectures: every target of each lands in OUT and runs.
if(VOREL_FUZZ_ARCHITECTURE STREQUAL "i386")
  get_property(nativeTargets GLOBAL PROPERTY VOREL_FUZZ_TARGETS)
  string(REPLACE ";" "," nativeTargets "${nativeTargets}")
  add_test(NAME ClusterFuzzLite.BuildScriptPlacesEveryTargetThatRuns
    COMMAND ${VOREL_SOURCE_ROOT}/Tests/Fuzz/ClusterFuzzLite/BuildScriptTest.sh ${VOREL_SOURCE_ROOT}
            ${CMAKE_BINARY_DIR}/clusterfuzzlite i386:${nativeTargets} x86_64:ScenarioParserFuzz,RecordDumpFuzz,ImageFuzz)
  set_tests_properties(ClusterFuzzLite.BuildScriptPlacesEveryTargetThatRuns PROPERTIES TIMEOUT 1800)
endif()
