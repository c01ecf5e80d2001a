#!/bin/sh
# Configures and builds Mirvalo into a build folder (default: build/ in the repository).
#   scripts/build.sh [build-folder [cmake --build options...]]
# e.g. scripts/build.sh build --target mirvalo   builds the program alone.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
[ $# -eq 0 ] || shift
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" "$@"
