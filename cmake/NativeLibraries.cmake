# The libraries of a 32-bit process that runs the module natively, shared by the
# native build and the fuzz build: the module, the substitute firmware and the
# device models with the processor backend that reaches them.

# The module, compiled as for the image but by the native compiler.
add_library(VorelModule STATIC ${VOREL_MODULE_SOURCES})
target_include_directories(VorelModule PUBLIC ${VOREL_SOURCE_ROOT}/Include)
target_compile_options(VorelModule PRIVATE ${VOREL_MODULE_FLAGS})

# The substitute firmware: freestanding like the module.
add_library(VorelFirmware STATIC ${VOREL_FIRMWARE_SOURCES})
target_include_directories(VorelFirmware PUBLIC ${VOREL_SOURCE_ROOT}/Include ${VOREL_SOURCE_ROOT})
target_compile_options(VorelFirmware PRIVATE ${VOREL_MODULE_FLAGS})

# Device models and the processor backend that reaches them.
file(GLOB VOREL_HOST_CPU_SOURCES CONFIGURE_DEPENDS ${VOREL_SOURCE_ROOT}/Platform/HostCpu/*.cpp)
vorel_add_host_library(VorelMachine ${VOREL_MACHINE_SOURCES} ${VOREL_HOST_CPU_SOURCES})

# The module and the firmware call the processor seam, which the machine library implements.
target_link_libraries(VorelModule PUBLIC VorelMachine)
target_link_libraries(VorelFirmware PUBLIC VorelMachine)
