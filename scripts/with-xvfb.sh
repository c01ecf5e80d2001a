#!/bin/sh
# Runs a command on an X display of its own: a fresh Xvfb at 96 DPI, drawn as a desktop draws it
# (Qt's offscreen platform lays out fonts larger than any real display does). The command sees
# DISPLAY and QT_QPA_PLATFORM=xcb; the display ends with it. Exit status: the command's, or 77
# when Xvfb is not installed (a test then counts as skipped).
#   scripts/with-xvfb.sh COMMAND [ARGS...]
set -eu
command -v Xvfb >/dev/null 2>&1 || {
    echo "with-xvfb: Xvfb is not installed (package xvfb)" >&2
    exit 77
}
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$number" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$number"' EXIT
tries=0
while [ ! -s "$number" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "with-xvfb: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.05
done
# Qt's X platform has libxkbcommon-x11 call strndup() on key names that end without a NUL, which
# AddressSanitizer's strict string checks report; that check is left out on this display alone.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
# No session bus: with a display but no bus address, libdbus tries to launch one through X for
# Qt's accessibility bridge, and leaks a buffer on that path (LeakSanitizer reports it).
export DBUS_SESSION_BUS_ADDRESS=disabled:
status=0
DISPLAY=:$(head -n 1 "$number") QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
