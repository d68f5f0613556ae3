#!/bin/bash -eu
# Builds every fuzz target of this tree for a continuous fuzzing service, with the
# compiler and flags the service passes: CC, CXX, CFLAGS, CXXFLAGS,
# LIB_FUZZING_ENGINE, and OUT, where each target and its <target>_seed_corpus.zip
# land. ARCHITECTURE=i386 builds the module's native targets (the service puts
# -m32 in the flags); any other architecture the host targets.
# The build tree goes under WORK (a scratch folder, /tmp when unset).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source_root="$here"
architecture="${ARCHITECTURE:-x86_64}"
case "$architecture" in
  i386) fuzz_architecture=i386 ;;
  *) fuzz_architecture=x86_64 ;;
esac
build="${WORK:-/tmp}/vorel-fuzz-$fuzz_architecture"

cmake -S "$source_root" -B "$build" -G Ninja \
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
