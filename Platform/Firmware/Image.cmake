# The firmware image that the emulator runs beside the module: the substitute
# Foundation, PPIs, listener and reporter, entered at FirmwareImageEntry.
vorel_add_image(VorelPlatformFirmware FirmwareImageEntry ${VOREL_FIRMWARE_SOURCES} ${VOREL_PROCESSOR_IA32_SOURCE})
