# What `cmake --install build/host --prefix P` puts where:
#   P/bin                      vorel-sim, vorel-ffs, and vorel-sim-native where the native build is there
#   P/share/vorel-sim/images   the module's .efi, .ffs, .fv, debug image and link map, the
#                              substitute firmware's image, debug image and link map, and the
#                              qemu board's images in qemu/ where they were built
#   P/share/vorel-sim/Scenarios  the shipped scenarios
#   P/share/vorel-sim/Boards   each board's board.toml (--board)
#   P/share/vorel-sim          the JSON schemas of what the tools print
#   P/share/man/man1           vorel-sim(1)
# The installed vorel-sim finds its images and scenarios from where it stands
# (VOREL_INSTALLED_IMAGES, VOREL_INSTALLED_SCENARIOS: relative to its folder).
include(GNUInstallDirs)
set(VOREL_INSTALL_SHARE ${CMAKE_INSTALL_DATADIR}/vorel-sim)

install(TARGETS vorel-sim vorel-ffs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${VOREL_NATIVE_DIR}/Tools/vorel-sim-native DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)

set(VOREL_INSTALLED_IMAGE_NAMES VorelEventWorkerPei.efi VorelEventWorkerPei.ffs VorelEventWorkerPei.fv
    VorelEventWorkerPei.debug.efi VorelEventWorkerPei.map VorelPlatformFirmware.efi VorelPlatformFirmware.debug.efi
    VorelPlatformFirmware.map)
set(VOREL_INSTALLED_IMAGE_FILES)
foreach(file ${VOREL_INSTALLED_IMAGE_NAMES})
  list(APPEND VOREL_INSTALLED_IMAGE_FILES ${VOREL_IMAGE_DIR}/${file})
endforeach()
install(FILES ${VOREL_INSTALLED_IMAGE_FILES} DESTINATION ${VOREL_INSTALL_SHARE}/images)

file(GLOB VOREL_SHIPPED_SCENARIOS CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Scenarios/*.toml)
install(FILES ${VOREL_SHIPPED_SCENARIOS} DESTINATION ${VOREL_INSTALL_SHARE}/Scenarios)
file(GLOB VOREL_BOARD_FILES CONFIGURE_DEPENDS RELATIVE ${VOREL_SOURCE_ROOT}/Boards ${VOREL_SOURCE_ROOT}/Boards/*/board.toml)
foreach(file ${VOREL_BOARD_FILES})
  get_filename_component(board ${file} DIRECTORY)
  install(FILES ${VOREL_SOURCE_ROOT}/Boards/${file} DESTINATION ${VOREL_INSTALL_SHARE}/Boards/${board})
endforeach()
file(GLOB VOREL_JSON_SCHEMAS CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/docs/*.schema.json)
install(FILES ${VOREL_JSON_SCHEMAS} DESTINATION ${VOREL_INSTALL_SHARE})
install(FILES ${VOREL_SOURCE_ROOT}/docs/man/vorel-sim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The qemu board's images (vorel-sim --machine ovmf), where the image build made them.
set(VOREL_INSTALLED_QEMU_FILES)
foreach(file ${VOREL_INSTALLED_IMAGE_NAMES} VorelQemuBoardPeim.efi VorelQemuBoardPeim.ffs VorelQemuBoardPeim.debug.efi
             VorelQemuBoardPeim.map)
  list(APPEND VOREL_INSTALLED_QEMU_FILES ${VOREL_IMAGE_DIR}/qemu/${file})
endforeach()
install(FILES ${VOREL_INSTALLED_QEMU_FILES} DESTINATION ${VOREL_INSTALL_SHARE}/images/qemu OPTIONAL)
