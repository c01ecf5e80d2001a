#!/bin/sh
# Builds the tests that need no VM with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), and runs them with leak detection on.
# Any sanitizer report fails the run. Qt's own known leaks are listed in
# scripts/sanitizers/lsan.supp; nothing of Mirvalo's belongs there.
# The tree is the one scripts/fuzz.sh builds its targets in (scripts/clang-tree.sh).
#   scripts/sanitize.sh [build-folder]      (default: build-asan/)
# CTEST_PARALLEL_LEVEL sets how many tests run at once (default: one per core).
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-asan}

"$repo/scripts/clang-tree.sh" "$build" tests

# Full stacks on each allocation: Qt has no frame pointers, and the suppressions
# match on the plugin that allocated.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$repo/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --timeout 900 -LE vm -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
