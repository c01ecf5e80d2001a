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
ctest --output-on-failure --timeout 900 -j"$(nproc)"
# Builds the Debian package, checks it, installs it with apt and removes it again.
"$repo/scripts/package-check.sh" "$build-package"
# The host tests again under ASan+UBSan with leak detection, then each fuzz target
# for FUZZ_SECONDS (30 by default); either one failing fails the run.
"$repo/scripts/sanitize.sh" "$build-asan"
"$repo/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}" "$build-fuzz"
