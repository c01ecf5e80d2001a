#!/bin/sh
# Configures the clang tree that the sanitizer run and the fuzzing share, and builds in it what
# each needs. One tree for both: everything is built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with the coverage feedback libFuzzer steers by (the
# MIRVALO_FUZZ option), so the libraries the tests and the fuzz targets link are compiled once.
#   scripts/clang-tree.sh BUILD-FOLDER [tests] [fuzz]
#     tests  the host tests (those that need no VM) and what they run
#     fuzz   the libFuzzer targets in fuzz/
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: clang-tree.sh BUILD-FOLDER [tests] [fuzz]}
shift
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

# -O1 with line tables only: all the sanitizers' reports need, and a much quicker compile than
# -O2 -g on the line of work that decides how long the test command takes.
CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=ASan \
    -DCMAKE_CXX_FLAGS_ASAN="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_ASAN="-O1 -gline-tables-only" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DMIRVALO_FUZZ=ON >/dev/null
known=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
targets=""
for part in "$@"; do
    case $part in
    # The targets named like a host test; the others run a script.
    tests) wanted=$(cd "$build" && ctest -N -LE vm | sed -n 's/^ *Test *#[0-9]*: //p') ;;
    fuzz) wanted=$(echo "$known" | grep '^fuzz_' || true) ;;
    *) echo "clang-tree: unknown part: $part" >&2; exit 2 ;;
    esac
    targets="$targets $(echo "$wanted" | grep -Fx "$known" || true)"
done
# shellcheck disable=SC2086
set -- $targets
[ $# -eq 0 ] || cmake --build "$build" -j"$(nproc)" --target "$@"
