#!/bin/sh
# Builds the tests of the threads that share the mount and the focuser (the capture worker, the
# monitor, the controller and its safety thread, the focuser) with ThreadSanitizer (clang), and
# runs them. Any race report fails the run. By hand: not part of scripts/test.sh.
#   scripts/tsan.sh [build-folder]      (default: build-tsan/)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-tsan}
tests="tst_control_gesturemapping tst_control_capturestart tst_control_stopfollower
tst_control_devicemonitor tst_mountline tst_mountlink tst_startcontrol tst_escalationfollows
tst_focuser tst_timerfocuser tst_focusstepper"

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $tests

export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:report_signal_unsafe=0:suppressions=$repo/scripts/sanitizers/tsan.supp"
export QT_NO_GLIB=1
cd "$build"
regex=$(echo $tests | tr ' ' '|')
ctest --output-on-failure --timeout 900 -R "^($regex)\$" -j"$(nproc)" 2>&1 | tee "$build/tsan.log"
# A race makes a test fail only with halt_on_error; every report is counted instead.
reports=$(grep -c "WARNING: ThreadSanitizer" "$build/tsan.log" || true)
echo "ThreadSanitizer reports: $reports"
[ "$reports" -eq 0 ]
