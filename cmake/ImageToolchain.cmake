# Cross compilation of the IA32 PE32 images: clang for the i686 Windows ABI, linked
# with lld-link. Nothing of a hosted C or C++ library takes part.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i686)

find_program(VOREL_CLANG NAMES clang++-14 clang++ REQUIRED)
find_program(VOREL_LLD_LINK NAMES lld-link-14 lld-link REQUIRED)

set(CMAKE_CXX_COMPILER ${VOREL_CLANG})
set(VOREL_IMAGE_TARGET i686-pc-windows-msvc)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
