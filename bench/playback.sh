#!/usr/bin/env bash
# File playback against gst-play-1.0 on the same 720p H.264 clip (made here with x264enc), both
# under the same private X server with the same forced sinks:
#  - open to first frame: process start until the first frame is on the sink (median of several runs);
#  - CPU time (user + system) over 20 s of playing.
# Each is printed as a ratio against gst-play-1.0.
# Usage: bench/playback.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
runs=${2:-7}
player=$build_dir/zuvplayer
[ -x "$player" ] || { echo "build the player first (scripts/setup-debian.sh)" >&2; exit 1; }
command -v gst-play-1.0 >/dev/null || { echo "gst-play-1.0 is missing (gstreamer1.0-plugins-base-apps)" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "${xvfb_pid:-0}" "${bus_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

clip=$work/clip-720p.mkv
gst-launch-1.0 -q videotestsrc num-buffers=750 pattern=smpte \
    ! video/x-raw,width=1280,height=720,framerate=25/1 ! videoconvert \
    ! x264enc speed-preset=veryfast key-int-max=50 ! h264parse ! matroskamux name=mux \
    ! filesink location="$clip" \
    audiotestsrc num-buffers=1300 wave=sine freq=440 ! audioconvert ! vorbisenc ! mux.

source scripts/xvfb.sh
start_xvfb "$work" 1280x800x24
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog)
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
bus_pid=${bus##*$'\n'}
export DISPLAY=$display QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work ZUVPLAYER_HOME=$work/home
mkdir -p "$work/home"

# The same sinks for both: a window of the X server's own, and sound kept at the clock's pace.
video_sink="ximagesink"
audio_sink="fakesink sync=true"
export ZUVPLAYER_VIDEO_SINK=$video_sink ZUVPLAYER_AUDIO_SINK=$audio_sink

median_ms() { # command...
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# gst-play ends at the first frame when its video sink stops after one buffer and the clip has
# no sound to wait for; the player ends when the opened file's first frame is on its sink.
first_frame_clip=$work/clip-720p-video.mkv
gst-launch-1.0 -q filesrc location="$clip" ! matroskademux ! h264parse ! matroskamux \
    ! filesink location="$first_frame_clip"
ours_first() { ZUVPLAYER_EXIT_AT_FIRST_FRAME=1 timeout 30 "$player" "$first_frame_clip"; }
reference_first() {
    timeout 30 gst-play-1.0 -q --no-interactive --videosink="identity eos-after=1 ! $video_sink" \
        --audiosink="$audio_sink" "$first_frame_clip"
}

ours_first >/dev/null 2>&1 || true # warm the caches once for both
reference_first >/dev/null 2>&1 || true
ref_ms=$(median_ms reference_first)
our_ms=$(median_ms ours_first)

cpu_seconds() { # command... : user+system seconds of 20 s of playing
    local out=$work/time.txt
    /usr/bin/env time -f '%U %S' -o "$out" timeout -s TERM 20 "$@" >/dev/null 2>&1 || true
    tail -n 1 "$out" | awk '{print $1 + $2}'
}
ref_cpu=$(cpu_seconds gst-play-1.0 -q --no-interactive --videosink="$video_sink" \
    --audiosink="$audio_sink" "$clip")
our_cpu=$(cpu_seconds "$player" "$clip")

echo "open to first frame: gst-play ${ref_ms} ms, zuvplayer ${our_ms} ms (median of $runs)"
awk -v a="$our_ms" -v b="$ref_ms" 'BEGIN {printf "first frame ratio: %.2f (target: at most 1.2)\n", a / b}'
echo "cpu over 20 s: gst-play ${ref_cpu} s, zuvplayer ${our_cpu} s"
awk -v a="$our_cpu" -v b="$ref_cpu" 'BEGIN {printf "cpu ratio: %.2f (target: at most 1.1)\n", a / b}'
