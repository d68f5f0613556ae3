# The QEMU board's PEIM belongs to the qemu board's images. The default board's
# image build makes them too, in <build>/qemu, so the firmware a QEMU run needs
# (the module built for the qemu board, the board's PEIM) is always at hand.
if(VOREL_BOARD STREQUAL "qemu")
  vorel_add_image(VorelQemuBoardPeim QemuBoardPeimEntry ${VOREL_QEMU_BOARD_PEIM_SOURCES} ${VOREL_PROCESSOR_IA32_SOURCE})
elseif(VOREL_BOARD STREQUAL "default")
  include(ExternalProject)
  ExternalProject_Add(qemu-board-images
    SOURCE_DIR ${VOREL_SOURCE_ROOT}
    BINARY_DIR ${CMAKE_BINARY_DIR}/qemu
    CMAKE_ARGS -DVOREL_PRODUCT=image -DVOREL_BOARD=qemu -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endif()
