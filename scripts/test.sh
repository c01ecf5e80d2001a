#!/bin/sh
# Installs what is missing, builds, and runs the whole test suite: the tests on
# the host and those on real input devices inside a small VM, the Debian
# package's check, the host tests again under ASan+UBSan, and every fuzz target
# for FUZZ_SECONDS each (5 by default; scripts/fuzz.sh by hand runs longer).
# Ends with how long each stage took.
#   scripts/test.sh [build-folder]      (default: build/ in the repository)
#
# Two lines of work run side by side, each in order:
#   build, tests (host tests beside the VM tests), package check
#   clang tree (ASan+UBSan, fuzz targets), sanitizer run, fuzzing
# The tests mostly wait on servers and timers, and the VM keeps about one core
# busy; the clang tree compiles at the lowest priority, so it takes the CPU the
# build and the tests leave idle instead of slowing a timed test.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
clang=$build-asan
mkdir -p "$build"
# Tests at once under CTest: the tests mostly wait on servers and timers, so one more than cores;
# with two more, the VM beside them once fell behind a capture test's five-second wait.
jobs=$(($(nproc) + 1))
times=$build/stage-times
: >"$times"
began=$(date +%s)

# stage NAME COMMAND...: runs the command and notes its start, end and status; says so as it ends
# on the run's own output (fd 3), also from the clang line, whose output goes to its logs.
exec 3>&1
stage()
{
    name=$1
    shift
    start=$(date +%s)
    status=0
    "$@" || status=$?
    end=$(($(date +%s) - began))
    echo "$name $((start - began)) $end $status" >>"$times"
    echo "---- $name: status $status after $((end + began - start)) s, at $end s" >&3
    return "$status"
}

# The host tests, and the VM tests one at a time beside them (cmake/MirvaloVm.cmake); shown as
# they run and kept in ctest.log.
# shellcheck disable=SC2317 # called through stage
host_and_vm_tests()
{
    rm -f "$build/ctest.status"
    {
        ctest_status=0
        (cd "$build" && ctest --output-on-failure --timeout 900 -j"$jobs") 2>&1 || ctest_status=$?
        echo "$ctest_status" >"$build/ctest.status"
    } | tee "$build/ctest.log"
    return "$(cat "$build/ctest.status")"
}

stage deps "$repo/scripts/install-deps.sh" test

# The clang line's output goes to logs of its own, shown once both lines are done.
(
    stage clang-tree nice -n 19 "$repo/scripts/clang-tree.sh" "$clang" tests fuzz
    # One after the other: each configures the shared tree first, and two configures at once
    # race on its include links.
    sanitize_status=0
    export CTEST_PARALLEL_LEVEL="$jobs"
    stage sanitize "$repo/scripts/sanitize.sh" "$clang" || sanitize_status=$?
    fuzz_status=0
    stage fuzz nice -n 10 "$repo/scripts/fuzz.sh" "${FUZZ_SECONDS:-5}" "$clang" \
        >"$build/fuzz.log" 2>&1 || fuzz_status=$?
    [ "$sanitize_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ]
) >"$build/clang-line.log" 2>&1 &
clang_line=$!

(
    stage build "$repo/scripts/build.sh" "$build"
    stage tests host_and_vm_tests
    # Installs the package on this machine, which the VM shares: only once no VM test runs.
    stage package "$repo/scripts/package-check.sh" "$build"
) &
gcc_line=$!

failed=0
wait "$gcc_line" || failed=1
wait "$clang_line" || failed=1
echo "---- clang tree and sanitizer run ($build/clang-line.log, build progress left out)"
grep -v '^\[ *[0-9]*%\]' "$build/clang-line.log" || true
echo "---- fuzzing ($build/fuzz.log)"
cat "$build/fuzz.log" 2>/dev/null || true

echo "---- host and VM tests: $(grep 'tests passed' "$build/ctest.log" || echo 'not run')"
echo "---- sanitizer run: $(grep 'tests passed' "$build/clang-line.log" || echo 'not run')"
echo "---- stages (seconds from the start):"
while read -r name start end status; do
    result=passed
    [ "$status" -eq 0 ] || result="FAILED ($status)"
    printf '%-11s %5d s  (%d to %d) %s\n' "$name" $((end - start)) "$start" "$end" "$result"
done <"$times"
printf '%-11s %5d s\n' total $(($(date +%s) - began))
exit "$failed"
