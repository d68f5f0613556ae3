#!/bin/bash -eu
# Builds every fuzz target of this tree for a continuous fuzzing service, with the
# compiler and flags the service passes: CC, CXX, CFLAGS, CXXFLAGS,
# LIB_FUZZING_ENGINE, and OUT, where each target and its <target>_seed_corpus.zip
# land. ARCHITECTURE=i386 builds the module's native targets (the service puts
# -m32 in the flags); any other architecture the host targets, with the images
# the one of the real image runs beside it.
# The build tree goes under WORK (a scratch folder, /tmp when unset).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source_root="$here"
architecture="${ARCHITECTURE:-x86_64}"
case "$architecture" in
  i386) fuzz_architecture=i386 ;;
  *) fuzz_architecture=x86_64 ;;
esac
build="${WORK:-/tmp}/vorel-fuzz-$fuzz_architecture"

# The host targets run the real images: built first, by their own toolchain.
image_settings=()
if [ "$fuzz_architecture" = x86_64 ]; then
  images="${WORK:-/tmp}/vorel-image"
  # The image is freestanding IA32 code: none of the service's flags belong in it.
  env -u CFLAGS -u CXXFLAGS -u LDFLAGS -u CC -u CXX \
    cmake -S "$source_root" -B "$images" -G Ninja --toolchain "$source_root/cmake/ImageToolchain.cmake" \
    -D VOREL_PRODUCT=image -D CMAKE_BUILD_TYPE=MinSizeRel
  cmake --build "$images"
  image_settings=(-D VOREL_IMAGE_DIR="$images")
fi

cmake -S "$source_root" -B "$build" -G Ninja "${image_settings[@]}" \
  -D VOREL_PRODUCT=fuzz \
  -D VOREL_FUZZ_ARCHITECTURE="$fuzz_architecture" \
  -D CMAKE_BUILD_TYPE=Release \
  -D CMAKE_C_COMPILER="$CC" \
  -D CMAKE_CXX_COMPILER="$CXX" \
  -D CMAKE_C_FLAGS="$CFLAGS" \
  -D CMAKE_CXX_FLAGS="$CXXFLAGS" \
  -D VOREL_FUZZING_ENGINE="$LIB_FUZZING_ENGINE"
cmake --build "$build" --target fuzzers
cmake --install "$build" --component fuzzers --prefix "$OUT"
