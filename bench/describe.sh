#!/usr/bin/env bash
# Media description: DescribeMedia over a set of generated files, as a ratio against
# gst-discoverer-1.0 describing the same files. Each tool runs once per round over all files
# (one process each); the median of several rounds is compared.
# Usage: bench/describe.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
build_dir=${1:-build}
rounds=${2:-7}
describe=$build_dir/zuvdescribe
[ -x "$describe" ] || { echo "build the zuvdescribe target first" >&2; exit 1; }
command -v gst-discoverer-1.0 >/dev/null || { echo "gst-discoverer-1.0 is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_file() { # name pipeline-with-%s-for-the-file
    gst-launch-1.0 -q $(printf "$2" "$work/$1") >/dev/null
}
for i in 1 2 3 4 5; do
    make_file "av$i.mkv" "videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! theoraenc ! queue ! matroskamux name=m ! filesink location=%s audiotestsrc num-buffers=80 ! audioconvert ! vorbisenc ! queue ! m."
    make_file "a$i.ogg" "audiotestsrc num-buffers=80 ! audioconvert ! vorbisenc ! oggmux ! filesink location=%s"
    make_file "w$i.wav" "audiotestsrc num-buffers=80 ! audioconvert ! wavenc ! filesink location=%s"
    make_file "j$i.avi" "videotestsrc num-buffers=25 ! video/x-raw,width=320,height=240,framerate=25/1 ! jpegenc ! avimux ! filesink location=%s"
done
files=("$work"/*.mkv "$work"/*.ogg "$work"/*.wav "$work"/*.avi)

median_ms() { # command...
    local times=()
    for _ in $(seq "$rounds"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p"
}

# One untimed pass each fills the plugin registry and the file cache.
gst-discoverer-1.0 "${files[@]}" >/dev/null 2>&1
"$describe" "${files[@]}" >/dev/null 2>&1

reference=$(median_ms gst-discoverer-1.0 "${files[@]}")
ours=$(median_ms "$describe" "${files[@]}")
echo "files: ${#files[@]}, rounds: $rounds"
echo "gst-discoverer-1.0: ${reference} ms"
echo "DescribeMedia:      ${ours} ms"
ratio "describing ${#files[@]} files against gst-discoverer-1.0" "$ours" "$reference" 1.0
exit "$missed"
