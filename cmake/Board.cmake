# The board this product is built for: Boards/${VOREL_BOARD}/board.toml. When the
# product is configured, vorel-board (built for the host in <build>/board-tools)
# checks the board file and writes the module's board sources into
# <build>/board: BoardSettings.h, EventDefinitionRows.inc, EventDefinitionTexts.inc.
# A fault in the board file stops the configuration, and so the build, with the
# file's line and column; a change of the board file or of the generator
# configures again.
set(VOREL_BOARD "default" CACHE STRING "The board to build: a folder of Boards/")
set(VOREL_BOARD_FILE Boards/${VOREL_BOARD}/board.toml)
set(VOREL_BOARD_SOURCES_DIR ${CMAKE_BINARY_DIR}/board)
if(NOT EXISTS ${VOREL_SOURCE_ROOT}/${VOREL_BOARD_FILE})
  message(FATAL_ERROR "VOREL_BOARD '${VOREL_BOARD}': there is no ${VOREL_BOARD_FILE}")
endif()

set(tools ${CMAKE_BINARY_DIR}/board-tools)
# The tools are the host's own: a fuzzing service's compiler flags stay out of them. (At -O3
# GCC 12 warns falsely of overlapping copies in the TOML reading.)
set(hostEnvironment ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS)
if(NOT EXISTS ${tools}/CMakeCache.txt)
  execute_process(
    COMMAND ${hostEnvironment} ${CMAKE_COMMAND} -S ${VOREL_SOURCE_ROOT} -B ${tools} -G Ninja
            -DVOREL_PRODUCT=firmware-tools -DCMAKE_BUILD_TYPE=RelWithDebInfo
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Configuring the board tools failed:\n${output}")
  endif()
endif()
execute_process(COMMAND ${hostEnvironment} ${CMAKE_COMMAND} --build ${tools} --target vorel-board
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Building vorel-board failed:\n${output}")
endif()
execute_process(COMMAND ${tools}/Tools/vorel-board/vorel-board ${VOREL_BOARD_FILE} ${VOREL_BOARD_SOURCES_DIR}
                WORKING_DIRECTORY ${VOREL_SOURCE_ROOT}
                RESULT_VARIABLE result ERROR_VARIABLE problem)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${problem}")
endif()

file(GLOB_RECURSE generatorSources ${VOREL_SOURCE_ROOT}/Tools/vorel-board/* ${VOREL_SOURCE_ROOT}/Tools/vorel-sim/ScenarioText.*
     ${VOREL_SOURCE_ROOT}/Tools/vorel-sim/TomlFields.* ${VOREL_SOURCE_ROOT}/Tools/vorel-sim/Toml.h
     ${VOREL_SOURCE_ROOT}/Tools/vorel-sim/ScenarioError.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/${VOREL_BOARD_FILE} ${generatorSources})

# Every target of the product sees the board's sources before Include/.
include_directories(BEFORE ${VOREL_BOARD_SOURCES_DIR})
