#!/bin/sh
# Runs a command on an X display of its own: a fresh Xvfb at 96 DPI, drawn as a desktop draws it
# (Qt's offscreen platform lays out fonts larger than any real display does). The command sees
# DISPLAY and QT_QPA_PLATFORM=xcb; the display ends with it. Exit status: the command's, or 77
# when Xvfb (or, with --desktop, openbox, tint2 or xprop) is not installed (a test then counts as
# skipped).
#   scripts/with-xvfb.sh [--size WIDTHxHEIGHT] [--desktop] COMMAND [ARGS...]
# --size   the screen's size, 1280x1024 when not given.
# --desktop  a desktop on it as users have one: a window manager (openbox) that frames windows
#          and keeps them off the panels, and a panel 30 pixels high at the bottom (tint2) that
#          reserves its strip of the screen. The command starts once both are there, and sees
#          MIRVALO_TEST_DESKTOP=1.
set -eu
size=1280x1024
desktop=false
while [ $# -gt 0 ]; do
    case "$1" in
    --size)
        size=$2
        shift 2
        ;;
    --desktop)
        desktop=true
        shift
        ;;
    --)
        shift
        break
        ;;
    *) break ;;
    esac
done
need() {
    command -v "$1" >/dev/null 2>&1 || {
        echo "with-xvfb: $1 is not installed (package $2)" >&2
        exit 77
    }
}
need Xvfb xvfb
if $desktop; then
    need openbox openbox
    need tint2 tint2
    need xprop x11-utils
fi
work=$(mktemp -d)
pids=""
# Everything this script started, the display last; then its files.
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $pids; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
# Ended by a signal (a test's timeout), the display and desktop still go.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# Polls a condition for up to 10 s; fails with the message when it never holds.
wait_for() {
    message=$1
    shift
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "with-xvfb: $message" >&2
            exit 1
        fi
        sleep 0.05
    done
}
Xvfb -displayfd 3 -screen 0 "${size}x24" -dpi 96 -nolisten tcp 3>"$work/number" 2>/dev/null &
xvfb=$!
pids=$xvfb
wait_for "Xvfb did not start" sh -c "[ -s '$work/number' ] || ! kill -0 $xvfb 2>/dev/null"
kill -0 "$xvfb" 2>/dev/null || {
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
}
display=:$(head -n 1 "$work/number")

if $desktop; then
    # Their settings and caches stay in this run's folder, away from the user's.
    # Started straight from this shell, so that each pid is the program's own to end and reap.
    home=$work/home
    mkdir -p "$home"
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        DISPLAY="$display" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids="$! $pids"
    wait_for "openbox did not take the display" sh -c \
        "DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"
    cat >"$work/tint2rc" <<'RC'
panel_items = TC
panel_position = bottom center horizontal
panel_size = 100% 30
panel_layer = top
strut_policy = follow_size
panel_dock = 0
wm_menu = 0
autohide = 0
time1_format = %H:%M
RC
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        DISPLAY="$display" tint2 -c "$work/tint2rc" >"$work/tint2.log" 2>&1 &
    pids="$! $pids"
    # The window manager's work area leaves the panel's strip out once the panel is there.
    height=${size#*x}
    wait_for "the panel did not reserve its strip" sh -c \
        "DISPLAY=$display xprop -root _NET_WORKAREA 2>/dev/null |
         awk -F '[=,]' '{ exit !(\$5 + 0 > 0 && \$5 + 0 < $height) }'"
    export MIRVALO_TEST_DESKTOP=1
fi

# Qt's X platform has libxkbcommon-x11 call strndup() on key names that end without a NUL, which
# AddressSanitizer's strict string checks report; that check is left out on this display alone.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
# No session bus: with a display but no bus address, libdbus tries to launch one through X for
# Qt's accessibility bridge, and leaks a buffer on that path (LeakSanitizer reports it).
export DBUS_SESSION_BUS_ADDRESS=disabled:
status=0
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
