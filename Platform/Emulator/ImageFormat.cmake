# The image and firmware-file formats the loader reads (PE32, TE, PI firmware
# files): host C++ without the emulator, so the firmware-file writer builds
# them too. Included once per build by whichever part needs them first.
include_guard(GLOBAL)

set(VOREL_IMAGE_FORMAT_SOURCES
  ${VOREL_SOURCE_ROOT}/Platform/Emulator/PeImage.cpp
  ${VOREL_SOURCE_ROOT}/Platform/Emulator/TeImage.cpp
  ${VOREL_SOURCE_ROOT}/Platform/Emulator/FirmwareFile.cpp
  ${VOREL_SOURCE_ROOT}/Platform/Emulator/FirmwareFileFormat.cpp)
add_library(VorelImageFormat STATIC ${VOREL_IMAGE_FORMAT_SOURCES})
target_include_directories(VorelImageFormat PUBLIC ${VOREL_SOURCE_ROOT})
target_compile_options(VorelImageFormat PRIVATE ${VOREL_HOST_FLAGS})
