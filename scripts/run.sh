#!/bin/bash
# Installs what Mirvalo needs, builds it, and starts it in the repository folder, where it keeps
# its config.ini. When no INDI server listens on 127.0.0.1:7624, the INDI telescope and focuser
# simulators are started there (devices "Skywatcher Alt-Az" and "Focuser Simulator", the latter
# in the focuser field for this run) for as long as Mirvalo runs; a server that already listens
# there is left alone.
#
#   sudo scripts/run.sh [Qt options...]
#
# MIRVALO_BUILD_DIR overrides the build folder (default: build/ in the repository).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${MIRVALO_BUILD_DIR:-$repo/build}
host=127.0.0.1
port=7624
device="Skywatcher Alt-Az"
focuser="Focuser Simulator"

"$here/install-deps.sh"
"$here/build.sh" "$build" --target mirvalo

server_pid=""
server_dir=""
stop_simulator()
{
    if [[ -n $server_pid ]]; then
        pkill -TERM -P "$server_pid" 2>/dev/null || true
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    [[ -z $server_dir ]] || rm -rf "$server_dir"
}
trap stop_simulator EXIT
trap 'exit 130' INT TERM

listening()
{
    (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null
}

simulator_connected()
{
    indi_getprop -h "$host" -p "$port" -t 1 "$device.TELESCOPE_SLEW_RATE.*" 2>/dev/null | grep -q . &&
        indi_getprop -h "$host" -p "$port" -t 1 "$focuser.REL_FOCUS_POSITION.*" 2>/dev/null | grep -q .
}

start_simulator()
{
    server_dir=$(mktemp -d "${TMPDIR:-/tmp}/mirvalo-indi.XXXXXX")
    # A local socket of its own, so that another indiserver on this machine does not clash; the
    # drivers come through its FIFO, each under its own name.
    mkfifo "$server_dir/fifo"
    indiserver -p "$port" -u "$server_dir/indiserver" -f "$server_dir/fifo" \
        >"$server_dir/indiserver.log" 2>&1 &
    server_pid=$!
    {
        echo "start indi_simulator_telescope -n \"$device\""
        echo "start indi_simulator_focus -n \"$focuser\""
    } >"$server_dir/fifo"
    for _ in $(seq 100); do
        listening && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    # The devices' properties exist only once the simulators are connected.
    for _ in $(seq 30); do
        indi_setprop -h "$host" -p "$port" "$device.CONNECTION.CONNECT=On" >/dev/null 2>&1 || true
        indi_setprop -h "$host" -p "$port" "$focuser.CONNECTION.CONNECT=On" >/dev/null 2>&1 || true
        simulator_connected && return 0
        sleep 0.5
    done
    echo "Could not start the INDI simulators on $host:$port:" >&2
    tail -n 5 "$server_dir/indiserver.log" >&2
    stop_simulator
    server_pid=""
    return 1
}

extra=()
if ! listening; then
    if start_simulator; then
        echo "No INDI server on $host:$port, so the telescope simulator (\"$device\") and the focuser simulator (\"$focuser\") run there until Mirvalo exits."
        extra=(--focuser "$focuser")
    fi
fi

cd "$repo"
"$build/app/mirvalo" "${extra[@]}" "$@"
