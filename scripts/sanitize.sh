#!/bin/sh
# Builds the tests that need no VM with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), and runs them with leak detection on.
# Any sanitizer report fails the run. Qt's own known leaks are listed in
# scripts/sanitizers/lsan.supp; nothing of Mirvalo's belongs there.
#   scripts/sanitize.sh [build-folder]      (default: build-asan/)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-asan}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
# Only what the host tests need, not the VM tests: the targets named like a
# test (the others run a script).
tests=$(cd "$build" && ctest -N -LE vm | sed -n 's/^ *Test *#[0-9]*: //p')
known=$(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
targets=$(echo "$tests" | grep -Fx "$known" || true)
# shellcheck disable=SC2086
[ -z "$targets" ] || cmake --build "$build" -j"$(nproc)" --target $targets

# Full stacks on each allocation: Qt has no frame pointers, and the suppressions
# match on the plugin that allocated.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$repo/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --timeout 900 -LE vm -j"$(nproc)"
