# The IA32 PE32 images. Sources are compiled to objects with clang, then linked by
# lld-link with no default library, so anything the compiler would pull from a
# runtime (memcpy, __aulldiv, __chkstk, ...) fails the link instead.
enable_language(CXX)

set(VOREL_IMAGE_FLAGS ${VOREL_MODULE_FLAGS}
  --target=${VOREL_IMAGE_TARGET} -nostdinc++ -mno-stack-arg-probe -mno-sse -mno-mmx
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  # DWARF for the debug image, with repository-relative paths; the shipped link
  # drops it, so the .efi is the same with or without these flags.
  -gdwarf-4 -fdebug-prefix-map=${VOREL_SOURCE_ROOT}/= -fdebug-compilation-dir=.)

# /opt:noicf: functions with the same code keep addresses of their own (the
# pause hint and the dead loop's pause are such twins, and an emulator tells
# them apart by address).
set(VOREL_IMAGE_LINK_FLAGS
  /nologo /nodefaultlib /machine:x86 /subsystem:efi_boot_service_driver
  /dynamicbase /fixed:no /Brepro /opt:ref /opt:noicf /safeseh:no)

# vorel_add_image(NAME ENTRY SOURCES...): one PE32 image with its link map, and
# NAME.debug.efi: the same objects linked with their DWARF kept, for debuggers;
# the image target's VOREL_LINK_OPTIONS property adds options of its own to both.
function(vorel_add_image name entry)
  add_library(${name}Objects OBJECT ${ARGN})
  target_include_directories(${name}Objects PRIVATE ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
  target_compile_options(${name}Objects PRIVATE ${VOREL_IMAGE_FLAGS})

  set(image ${CMAKE_CURRENT_BINARY_DIR}/${name}.efi)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  add_custom_command(OUTPUT ${image} ${map}
    COMMAND ${VOREL_LLD_LINK} ${VOREL_IMAGE_LINK_FLAGS} /entry:${entry}
            $<TARGET_PROPERTY:${name},VOREL_LINK_OPTIONS>
            /map:${map} /out:${image} $<TARGET_OBJECTS:${name}Objects>
    DEPENDS ${name}Objects $<TARGET_OBJECTS:${name}Objects>
    COMMAND_EXPAND_LISTS
    COMMENT "Linking IA32 image ${name}.efi")
  set(debugImage ${CMAKE_CURRENT_BINARY_DIR}/${name}.debug.efi)
  add_custom_command(OUTPUT ${debugImage}
    COMMAND ${VOREL_LLD_LINK} ${VOREL_IMAGE_LINK_FLAGS} /debug:dwarf /entry:${entry}
            $<TARGET_PROPERTY:${name},VOREL_LINK_OPTIONS>
            /out:${debugImage} $<TARGET_OBJECTS:${name}Objects>
    DEPENDS ${name}Objects $<TARGET_OBJECTS:${name}Objects>
    COMMAND_EXPAND_LISTS
    COMMENT "Linking IA32 debug image ${name}.debug.efi")
  add_custom_target(${name} ALL DEPENDS ${image} ${debugImage})
endfunction()

vorel_add_image(VorelEventWorkerPei PeimEntryPoint ${VOREL_MODULE_SOURCES} ${VOREL_PROCESSOR_IA32_SOURCE})
# The module is optimised across its files at link time: the small accessors of
# ports, registers and buffers fold into their callers. The firmware image is
# not, so the symbols the emulator reads it by stay as they are.
# The seam functions an emulator finds by name keep their symbol and their
# calling convention (cdecl, every argument on the stack).
target_compile_options(VorelEventWorkerPeiObjects PRIVATE -flto)
set_property(TARGET VorelEventWorkerPei APPEND PROPERTY VOREL_LINK_OPTIONS
  /include:_CpuDeadLoopPause /include:_CpuReadTsc /include:_CpuPause)

include(${VOREL_SOURCE_ROOT}/Platform/Firmware/Image.cmake)
include(${VOREL_SOURCE_ROOT}/Platform/QemuBoardPeim/Image.cmake)
include(${VOREL_SOURCE_ROOT}/cmake/FirmwareFile.cmake)

include(${VOREL_SOURCE_ROOT}/cmake/HeaderCheck.cmake)
vorel_add_header_check("${VOREL_IMAGE_FLAGS}")
