# Builds every product in its own tree with its own compiler. Each product is
# configured from its preset, so the presets are the one statement of how.
include(ExternalProject)
enable_testing()

function(vorel_add_product name)
  ExternalProject_Add(${name}
    SOURCE_DIR ${VOREL_SOURCE_ROOT}
    BINARY_DIR ${VOREL_SOURCE_ROOT}/build/${name}
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -S ${VOREL_SOURCE_ROOT} --preset ${name}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON
    ${ARGN})
endfunction()

vorel_add_product(image)
vorel_add_product(image-example)
vorel_add_product(native)
vorel_add_product(native-example)
vorel_add_product(native-sanitize)
vorel_add_product(host DEPENDS image image-example)
vorel_add_product(fuzz)
vorel_add_product(fuzz-host DEPENDS image)

foreach(tested native native-sanitize native-example host fuzz fuzz-host)
  add_test(NAME ${tested}
    COMMAND ${CMAKE_CTEST_COMMAND} --preset ${tested}
    WORKING_DIRECTORY ${VOREL_SOURCE_ROOT})
endforeach()
