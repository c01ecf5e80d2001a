#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite, the tests
# on real input devices inside a small VM included, then the sanitizer and
# fuzzing runs.
#   scripts/test.sh [build-folder]      (default: build/ in the repository)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
"$repo/scripts/install-deps.sh" test
"$repo/scripts/build.sh" "$build"
cd "$build"
# Shown as it runs and kept for the closing line; the status survives the pipe.
rm -f "$build/ctest.status"
{
    status=0
    ctest --output-on-failure --timeout 900 -j"$(nproc)" 2>&1 || status=$?
    echo "$status" >"$build/ctest.status"
} | tee "$build/ctest.log"
status=$(cat "$build/ctest.status")
[ "$status" -eq 0 ] || exit "$status"
# Builds the Debian package, checks it, installs it with apt and removes it again.
"$repo/scripts/package-check.sh" "$build-package"
# The host tests again under ASan+UBSan with leak detection, then each fuzz target
# for FUZZ_SECONDS (30 by default); either one failing fails the run.
"$repo/scripts/sanitize.sh" "$build-asan"
"$repo/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}" "$build-fuzz"
# The whole suite's count, once more as the last line, after the sanitizer and fuzz output.
grep 'tests passed' "$build/ctest.log" | tail -n 1
