# The QEMU board's PEIM, entered at QemuBoardPeimEntry; FirmwareFile.cmake packs
# it into its own firmware file beside the module's.
vorel_add_image(VorelQemuBoardPeim QemuBoardPeimEntry ${VOREL_QEMU_BOARD_PEIM_SOURCES} ${VOREL_PROCESSOR_IA32_SOURCE})
