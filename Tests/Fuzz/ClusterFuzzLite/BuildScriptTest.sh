#!/usr/bin/env bash
# Runs .clusterfuzzlite/build.sh as a fuzzing service does, once per architecture,
# with CC, CXX, CFLAGS, CXXFLAGS, LIB_FUZZING_ENGINE and OUT set to a libFuzzer
# build, and checks that every target and its seed archive land in OUT and that
# each target runs a few inputs:
#   BuildScriptTest.sh SOURCE_ROOT SCRATCH ARCHITECTURE:TARGET,TARGET... ...
set -euo pipefail
source_root=$1
scratch=$2
shift 2

failures=0
for build in "$@"; do
  architecture=${build%%:*}
  IFS=, read -r -a targets <<< "${build#*:}"
  machine_flag=""
  [ "$architecture" = i386 ] && machine_flag="-m32"
  flags="$machine_flag -O1 -gline-tables-only -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
  out="$scratch/out-$architecture"
  rm -rf "$out"
  mkdir -p "$out"
  echo "== build.sh, ARCHITECTURE=$architecture"
  env ARCHITECTURE="$architecture" CC=clang-14 CXX=clang++-14 CFLAGS="$flags" CXXFLAGS="$flags" \
    LIB_FUZZING_ENGINE=-fsanitize=fuzzer OUT="$out" WORK="$scratch" \
    bash "$source_root/.clusterfuzzlite/build.sh" > "$scratch/build-$architecture.log" 2>&1 ||
    { cat "$scratch/build-$architecture.log"; echo "build.sh failed for $architecture"; exit 1; }
  for target in "${targets[@]}"; do
    if [ ! -x "$out/$target" ] || [ ! -s "$out/${target}_seed_corpus.zip" ]; then
      echo "FAILED: $target or its seed archive is not in OUT ($architecture)"
      failures=$((failures + 1))
      continue
    fi
    corpus="$scratch/corpus-$target"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    (cd "$corpus" && unzip -q -j "$out/${target}_seed_corpus.zip")
    if "$out/$target" -seed=1 -runs=200 "$corpus" > "$scratch/run-$target.log" 2>&1; then
      echo "ok: $target ($architecture) ran its seeds and 200 inputs"
    else
      tail -20 "$scratch/run-$target.log"
      echo "FAILED: $target ($architecture) did not run"
      failures=$((failures + 1))
    fi
  done
done
exit $((failures != 0))
