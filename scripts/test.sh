#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite, the tests
# on real input devices inside a small VM included.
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
