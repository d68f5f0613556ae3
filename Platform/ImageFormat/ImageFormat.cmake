# The image and firmware-file formats the loader reads (PE32, TE, PI firmware
# files): host C++ without the emulator, so the firmware-file writer builds
# them too. Included once per build by whichever part needs them first.
include_guard(GLOBAL)

set(VOREL_IMAGE_FORMAT_SOURCES
  ${VOREL_SOURCE_ROOT}/Platform/ImageFormat/PeImage.cpp
  ${VOREL_SOURCE_ROOT}/Platform/ImageFormat/TeImage.cpp
  ${VOREL_SOURCE_ROOT}/Platform/ImageFormat/FirmwareFile.cpp
  ${VOREL_SOURCE_ROOT}/Platform/ImageFormat/FirmwareFileFormat.cpp)
add_library(VorelImageFormat STATIC ${VOREL_IMAGE_FORMAT_SOURCES})
target_include_directories(VorelImageFormat PUBLIC ${VOREL_SOURCE_ROOT})
target_compile_options(VorelImageFormat PRIVATE ${VOREL_HOST_FLAGS})
