#!/bin/bash
# Draws each tab of the main window into docs/ (screenshot-control.png, screenshot-about.png, the
# English window as screenshot-control-en.png, screenshot-about-en.png, and the night look as
# screenshot-control-night.png, screenshot-about-night.png and their -night-en twins) on an Xvfb
# display of its own at 96 DPI, as a desktop shows it; no display of yours is needed. The window
# shows a stored mouse path, as it does once a mouse has been chosen.
#
#   scripts/screenshots.sh [build-folder]     (default: build/ in the repository)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${1:-$repo/build}

"$here/build.sh" "$build"
mkdir -p "$repo/docs"
"$here/with-xvfb.sh" "$build/tests/app/mirvalo_screenshots" "$repo/docs"
"$here/with-xvfb.sh" "$build/tests/app/mirvalo_screenshots" "$repo/docs" en
"$here/with-xvfb.sh" "$build/tests/app/mirvalo_screenshots" "$repo/docs" night
"$here/with-xvfb.sh" "$build/tests/app/mirvalo_screenshots" "$repo/docs" en night
