# The module as a PI firmware file, VorelEventWorkerPei.ffs, and a one-file
# firmware volume holding it, VorelEventWorkerPei.fv, both beside the image.
# vorel-ffs writes them; it is built for the host in <image build>/firmware-tools.
include(ExternalProject)

set(VOREL_FFS_DEPENDENCY "09390E3A-4E3B-50F1-9F7B-CBACBB0E81E3" CACHE STRING
    "The module's PEI dependency expression: the GUIDs of PPIs that must all be installed (';' between them), or TRUE")
set(VOREL_FFS_IMAGE_SECTION "te" CACHE STRING "The form of the module's image section in the firmware file: te or pe32")
set_property(CACHE VOREL_FFS_IMAGE_SECTION PROPERTY STRINGS te pe32)

# The module identity GUID, the file's name; and what the version section says.
set(VOREL_MODULE_FILE_GUID "411BD764-4067-1332-7BF0-9C8800225A3D")
set(VOREL_MODULE_VERSION "1.0")
set(VOREL_MODULE_BUILD_NUMBER 1)

set(tools ${CMAKE_BINARY_DIR}/firmware-tools)
set(writer ${tools}/Tools/vorel-ffs/vorel-ffs)
ExternalProject_Add(firmware-tools
  SOURCE_DIR ${VOREL_SOURCE_ROOT}
  BINARY_DIR ${tools}
  CMAKE_ARGS -DVOREL_PRODUCT=firmware-tools -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vorel-ffs
  BUILD_BYPRODUCTS ${writer}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

set(module ${CMAKE_BINARY_DIR}/VorelEventWorkerPei)
add_custom_command(OUTPUT ${module}.ffs ${module}.fv
  COMMAND ${writer} --image ${module}.efi --name ${VOREL_MODULE_FILE_GUID} --depex ${VOREL_FFS_DEPENDENCY}
          --ui VorelEventWorkerPei --version ${VOREL_MODULE_VERSION} --build-number ${VOREL_MODULE_BUILD_NUMBER}
          --form ${VOREL_FFS_IMAGE_SECTION} --ffs ${module}.ffs --fv ${module}.fv
  DEPENDS ${module}.efi ${writer} firmware-tools
  COMMAND_EXPAND_LISTS VERBATIM
  COMMENT "Writing VorelEventWorkerPei.ffs and VorelEventWorkerPei.fv")
add_custom_target(VorelEventWorkerPeiFirmwareFile ALL DEPENDS ${module}.ffs ${module}.fv)

# The QEMU board's PEIM as its own firmware file, dispatched once the firmware's
# report-status-code router is installed.
if(VOREL_BOARD STREQUAL "qemu")
  set(VOREL_QEMU_BOARD_FILE_GUID "A25F773E-0057-42EC-AFDA-81825913762F")
  set(VOREL_RSC_HANDLER_PPI_GUID "0065D394-9951-4144-82A3-0AFC8579C251")
  set(board ${CMAKE_BINARY_DIR}/VorelQemuBoardPeim)
  add_custom_command(OUTPUT ${board}.ffs
    COMMAND ${writer} --image ${board}.efi --name ${VOREL_QEMU_BOARD_FILE_GUID} --depex ${VOREL_RSC_HANDLER_PPI_GUID}
            --ui VorelQemuBoardPeim --version ${VOREL_MODULE_VERSION} --build-number ${VOREL_MODULE_BUILD_NUMBER}
            --ffs ${board}.ffs
    DEPENDS ${board}.efi ${writer} firmware-tools
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "Writing VorelQemuBoardPeim.ffs")
  add_custom_target(VorelQemuBoardPeimFirmwareFile ALL DEPENDS ${board}.ffs)
endif()
