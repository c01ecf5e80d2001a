#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a while on a copy
# of its seed corpus (fuzz/corpus/<target>/). Fails when any target finds a
# crash, a sanitizer report or a broken invariant; the input that did it is
# left as crash-* in the build folder. The tree is the sanitizer run's
# (scripts/clang-tree.sh), so after scripts/sanitize.sh little is left to build.
#   scripts/fuzz.sh [seconds-per-target [build-folder]]   (default: 30, build-asan/)
# scripts/test.sh runs it for a few seconds per target; run it by hand for longer.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${2:-$repo/build-asan}
targets="rateandtrackingdefinition inifile xmlattribute devicelist trackingstate deviceidentity commandline indistreamframer"

"$repo/scripts/clang-tree.sh" "$build" fuzz >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=""
for target in $targets; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus" # new finds go here, the seeds in the repository stay as they are
    echo "fuzz_$target: ${seconds} s"
    if ! (cd "$build" && "./fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 \
        -print_final_stats=1 "$corpus" "$repo/fuzz/corpus/$target" 2>"$build/fuzz_$target.log"); then
        failed="$failed $target"
        tail -n 40 "$build/fuzz_$target.log" >&2
    fi
    grep -E "^stat::(number_of_executed_units|average_exec_per_sec)|cov: " \
        "$build/fuzz_$target.log" | tail -n 3
done
[ -z "$failed" ] || { echo "Fuzzing found faults in:$failed" >&2; exit 1; }
