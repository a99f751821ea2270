#!/usr/bin/env bash
# Runs every benchmark against its reference and prints one table of their ratios and targets.
# Exits non-zero when a ratio misses its target or a benchmark could not run.
# Usage: bench/all.sh [build-dir]
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
cmake --build "$build_dir" --target zuvplayer zuvdescribe zuvbroadcastbench >/dev/null ||
    { echo "the benchmark programs do not build" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for bench in startup playback tv describe broadcast relay; do
    echo "== $bench" >&2
    bash "bench/$bench.sh" "$build_dir" >"$log.one" 2>&1
    result=$?
    sed 's/^/  /' "$log.one" >&2
    cat "$log.one" >>"$log"
    # A benchmark that could not run (a missing tool) counts as a miss.
    [ "$result" -eq 0 ] || status=1
done
rm -f "$log.one"
echo
printf '%-72s %s\n' "measure" "ratio (target)"
grep ': ratio ' "$log" | sed 's/  MISSED$/ MISSED/' |
    awk -F': ratio ' '{ printf "%-72s %s\n", $1, $2 }'
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(uname -r)"
exit "$status"
