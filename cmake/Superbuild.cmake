# Builds every product in its own tree with its own compiler. Each product is
# configured from its preset, so the presets are the one statement of how.
include(ExternalProject)
enable_testing()

# vorel_add_product(NAME [TARGETS target...] [ExternalProject options...]): with
# TARGETS, only those targets of the product are built.
function(vorel_add_product name)
  cmake_parse_arguments(PARSE_ARGV 1 product "" "" "TARGETS")
  set(build ${CMAKE_COMMAND} --build <BINARY_DIR>)
  if(product_TARGETS)
    list(APPEND build --target ${product_TARGETS})
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${VOREL_SOURCE_ROOT}
    BINARY_DIR ${VOREL_SOURCE_ROOT}/build/${name}
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -S ${VOREL_SOURCE_ROOT} --preset ${name}
    BUILD_COMMAND ${build}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON
    ${product_UNPARSED_ARGUMENTS})
endfunction()

vorel_add_product(image)
vorel_add_product(image-example)
vorel_add_product(native)
vorel_add_product(native-example)
# Only its vorel-sim-native: the ovmf machine's records are compared with it.
vorel_add_product(native-qemu TARGETS vorel-sim-native)
vorel_add_product(native-sanitize)
vorel_add_product(host DEPENDS image image-example native-qemu)
vorel_add_product(fuzz)
vorel_add_product(fuzz-host DEPENDS image)

foreach(tested native native-sanitize native-example host fuzz fuzz-host)
  add_test(NAME ${tested}
    COMMAND ${CMAKE_CTEST_COMMAND} --preset ${tested}
    WORKING_DIRECTORY ${VOREL_SOURCE_ROOT})
endforeach()
