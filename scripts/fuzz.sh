#!/usr/bin/env bash
# Builds the fuzz targets with Clang, libFuzzer, AddressSanitizer and UBSan, runs each for the
# given number of seconds on a copy of its seed corpus, and prints one line per target: its
# name, the runs made and the result. A crash leaves its input under $BUILD_DIR/fuzz-runs/NAME/;
# once fixed, it belongs in fuzz/crashers/NAME/ so that the replay test keeps it fixed.
#   scripts/fuzz.sh SECONDS [TARGET...]
# FUZZ_JOBS targets run at once (default 2); BUILD_DIR defaults to build-fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
build_dir=${BUILD_DIR:-build-fuzz}
parallel=${FUZZ_JOBS:-2}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZUV_FUZZ=ON -DZUV_BUILD_TESTS=OFF \
    ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" --parallel "${BUILD_JOBS:-4}" --target fuzz_targets

if (($#)); then
    targets=("$@")
else
    targets=()
    for source in fuzz/*.cpp; do
        name=$(basename "$source" .cpp)
        [[ $name == fuzzing || $name == replay_main ]] || targets+=("$name")
    done
fi

root=$(pwd)
bin_dir=$(cd "$build_dir" && pwd)/fuzz
runs_dir=$(cd "$build_dir" && pwd)/fuzz-runs
export QT_QPA_PLATFORM=offscreen
# The targets write the files they parse; saves end in fsync, which costs nothing in memory.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}

run_one() {
    local name=$1 dir=$runs_dir/$1
    rm -rf "$dir"
    mkdir -p "$dir/corpus"
    # GStreamer's target needs full allocation stacks for the leak suppression (fuzz/lsan.supp);
    # they would cost the others most of their speed.
    local asan=${ASAN_OPTIONS:-}
    [ "$name" != subtitles ] || asan=${asan:+$asan:}fast_unwind_on_malloc=0
    # libFuzzer adds what it finds to the first folder: the seeds in the repository stay as
    # they are. An input that takes 25 s counts as a hang.
    ASAN_OPTIONS=$asan "$bin_dir/fuzz_$name" -max_total_time="$seconds" -timeout=25 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" \
        "$dir/corpus" "$root/fuzz/corpus/$name" >"$dir/log" 2>&1 || true
}

for name in "${targets[@]}"; do
    [ -x "$bin_dir/fuzz_$name" ] || { echo "no fuzz target $name" >&2; exit 2; }
done
for name in "${targets[@]}"; do
    run_one "$name" &
    while (($(jobs -rp | wc -l) >= parallel)); do
        wait -n || true
    done
done
wait

failed=0
for name in "${targets[@]}"; do
    log=$runs_dir/$name/log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    [ -n "$runs" ] || runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -1)
    artifact=$(find "$runs_dir/$name" -maxdepth 1 -type f \
        \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | head -1)
    if [ -n "$artifact" ] || grep -q -E '^==[0-9]+==ERROR|runtime error:' "$log"; then
        result="FAILED ${artifact:-see $log}"
        failed=1
    elif grep -q '^Done ' "$log"; then
        result=ok
    else
        result="FAILED see $log"
        failed=1
    fi
    printf '%-14s runs=%-10s %s\n' "$name" "${runs:-0}" "$result"
done
exit $failed
