#!/bin/bash
# Runs one command inside a small qemu VM that has real kernel input devices
# (evdev and uinput), this machine's root shared read-only, and writable
# shares for the command's folder and the working directory.
#
#   scripts/vm/run-in-vm.sh [--user NAME] [--env K=V]... [--cwd DIR] [--share DIR]...
#                           -- COMMAND [ARGS...]
#
#   --user NAME  run as this user, without supplementary groups (default root)
#   --env K=V    set a variable for the command (QT_QPA_PLATFORM=offscreen and
#                LANG=C.UTF-8 are set by default); may be repeated
#   --cwd DIR    working directory (default: the current one); shared writable
#   --share DIR  one more folder to share writable at the same path
#
# The command's stdout and stderr come out on this script's stdout and stderr
# once the VM has powered off; the exit status is the command's. Otherwise:
# 77 when qemu is not installed (the caller's tests count as skipped),
# 124 when the VM did not finish within MIRVALO_VM_TIMEOUT seconds (300),
# 125 when the image could not be built or the VM did not run the command
# (a guest kernel that locks a CPU up gets one more VM before that).
# MIRVALO_VM_CACHE overrides the image cache (default <repo>/.vm-cache);
# MIRVALO_VM_VERBOSE=1 reports how long the VM ran.
#
# A COMMAND with a "/" is a path relative to the current directory (not --cwd).
# The VM covers /tmp, /var/tmp, /run and /dev/shm with empty tmpfs mounts; the
# writable shares are mounted over them, so a build tree under /tmp works. A
# checkout under one of them is shared too, read-only, since tests read files
# from the source tree.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
cache=${MIRVALO_VM_CACHE:-$repo/.vm-cache}
limit=${MIRVALO_VM_TIMEOUT:-300}

usage()
{
    sed -n '6,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
die()
{
    echo "run-in-vm: $2" >&2
    exit "$1"
}

user=""
cwd=$PWD
envs=(QT_QPA_PLATFORM=offscreen)
shares=()
while [[ $# -gt 0 ]]; do
    case $1 in
    --user) user=${2:?}; shift 2 ;;
    --env) [[ ${2:-} == *=* ]] || usage; envs+=("$2"); shift 2 ;;
    --cwd) cwd=${2:?}; shift 2 ;;
    --share) shares+=("${2:?}"); shift 2 ;;
    --) shift; break ;;
    *) usage ;;
    esac
done
[[ $# -gt 0 ]] || usage

command -v qemu-system-x86_64 >/dev/null ||
    die 77 "qemu-system-x86_64 is not installed (apt-get install qemu-system-x86); skipped"

cwd=$(realpath -e -- "$cwd") || die 2 "no such directory: $cwd"
shares+=("$cwd")
argv=("$@")
if [[ $1 == */* ]]; then
    # A path to a program: make it absolute and share its folder too.
    argv[0]=$(realpath -e -- "$1") || die 2 "no such program: $1"
    shares+=("$(dirname -- "${argv[0]}")")
fi

"$here/build-image.sh" "$cache" || die 125 "could not build the VM image in $cache"

ctl=$(mktemp -d "${TMPDIR:-/tmp}/mirvalo-vm.XXXXXX")
qemu_pid=""
# shellcheck disable=SC2317 # called from the EXIT trap
cleanup()
{
    [[ -n $qemu_pid ]] && kill "$qemu_pid" 2>/dev/null
    rm -rf "$ctl"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

printf '%s\0' "${argv[@]}" >"$ctl/argv"
printf '%s\0' "${envs[@]}" >"$ctl/env"
printf '%s\n' "$cwd" >"$ctl/cwd"
printf '%s\n' "$user" >"$ctl/user"
cp "$here/guest-run.sh" "$ctl/guest-run.sh"

# qemu reads "," inside an option value as ",,".
qarg() { printf '%s' "${1//,/,,}"; }

# Each folder once, none inside another (its parent's share covers it), never "/".
resolved=()
for s in "${shares[@]}"; do
    r=$(realpath -e -- "$s") || die 2 "no such directory: $s"
    resolved+=("$r")
done
kept=()
while IFS= read -r dir; do
    [[ $dir == / ]] && die 2 "refusing to share / writable"
    for k in "${kept[@]}"; do
        [[ $dir == "$k"/* ]] && continue 2
    done
    kept+=("$dir")
done < <(printf '%s\n' "${resolved[@]}" | sort -u)
# The checkout, where tests read sources from, when the VM's tmpfs would hide it.
readonly_share=""
case $repo/ in
/tmp/* | /var/tmp/* | /run/* | /dev/shm/*) readonly_share=$repo ;;
esac
for k in "${kept[@]}"; do
    [[ -n $readonly_share && $readonly_share/ == "$k"/* ]] && readonly_share=""
done

virtfs=()
share()
{
    local tag=$1 mode=$2 dir=$3 ro=""
    [[ $mode == ro ]] && ro=",readonly=on"
    virtfs+=(-virtfs "local,path=$(qarg "$dir"),mount_tag=$tag,security_model=none,multidevs=remap$ro")
    printf '%s %s %s\n' "$tag" "$mode" "$dir"
}
# Sorted by path, so that a folder is mounted before the shares inside it.
{
    [[ -n $readonly_share ]] && share r0 ro "$readonly_share"
    for n in "${!kept[@]}"; do
        share "w$n" rw "${kept[n]}"
    done
} >"$ctl/mounts.unsorted"
LC_ALL=C sort -k3 "$ctl/mounts.unsorted" >"$ctl/mounts"
# The uncompressed kernel boots faster (PVH); the image builder makes it when it can.
kernel=$cache/vmlinuz
[[ -s $cache/vmlinux ]] && kernel=$cache/vmlinux

# Under emulation on a crowded machine the guest kernel now and then locks a CPU up for good
# (its watchdog says "soft lockup"); the command then never ends. That is the emulator's
# failure, not the command's: the VM is stopped at once and the command runs once more in a
# fresh one, and what the kernel said is shown.
lockup=""
run_vm()
{
    rm -f "$ctl/stdout" "$ctl/stderr" "$ctl/status" "$ctl/console.log"
    timeout -k 10 "$limit" qemu-system-x86_64 -accel tcg -m 2048 -smp 2 \
        -nodefaults -no-reboot -display none -monitor none \
        -serial "file:$ctl/console.log" \
        -kernel "$kernel" -initrd "$cache/initrd.gz" \
        -append "console=ttyS0 quiet loglevel=5 panic=-1" \
        -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap \
        -virtfs "local,path=$(qarg "$ctl"),mount_tag=ctl,security_model=none,multidevs=remap" \
        "${virtfs[@]}" </dev/null >"$ctl/qemu.log" 2>&1 &
    qemu_pid=$!
    lockup=""
    while kill -0 "$qemu_pid" 2>/dev/null; do
        if grep -q 'soft lockup' "$ctl/console.log" 2>/dev/null; then
            lockup=yes
            kill "$qemu_pid" 2>/dev/null
            break
        fi
        sleep 0.2
    done
    rc=0
    wait "$qemu_pid" || rc=$?
    qemu_pid=""
}

start=$(date +%s%N)
run_vm
if [[ -n $lockup ]]; then
    {
        echo "run-in-vm: the VM's kernel locked a CPU up; running the command again in a new VM:"
        grep -A 30 -m 1 'soft lockup' "$ctl/console.log"
    } >&2
    run_vm
fi
[[ -n ${MIRVALO_VM_VERBOSE:-} ]] &&
    echo "run-in-vm: VM ran $((($(date +%s%N) - start) / 1000000)) ms" >&2

[[ -f $ctl/stdout ]] && cat "$ctl/stdout"
[[ -f $ctl/stderr ]] && cat "$ctl/stderr" >&2
[[ -f $ctl/status ]] && exit "$(<"$ctl/status")"

{
    if [[ -n $lockup ]]; then
        echo "run-in-vm: the VM's kernel locked a CPU up again"
    elif [[ $rc -eq 124 || $rc -eq 137 ]]; then
        echo "run-in-vm: the VM did not finish within $limit s (MIRVALO_VM_TIMEOUT)"
    else
        echo "run-in-vm: the VM stopped (qemu status $rc) before the command finished"
    fi
    echo "run-in-vm: last lines of qemu and the VM console:"
    tail -n 40 "$ctl/qemu.log" "$ctl/console.log" 2>/dev/null
} >&2
[[ $rc -eq 124 || $rc -eq 137 ]] && exit 124
exit 125
