#!/usr/bin/env bash
# File playback against gst-play-1.0 and mpv on the same 720p clip (8-bit 4:2:0 H.264 with AAC
# sound, as files are), all under the same private X server, each drawing with X11 and sending
# its sound to a sink kept at the clock's pace:
#  - open to first frame: process start until the first frame is on the sink (median of runs),
#    against the faster of the two (target: at most 1.0);
#  - CPU time (user + system) of the same runs, against the lower of the two (target: at most
#    1.0);
#  - CPU time (user + system) over 20 s of playing, against gst-play-1.0 (target: at most 0.9)
#    and mpv (printed), the median of rounds;
#  - peak resident memory while playing, against mpv (target: at most 1.0), the median of the
#    same rounds.
# Exits non-zero when a ratio misses its target.
# Usage: bench/playback.sh [build-dir] [runs] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
build_dir=${1:-build}
runs=${2:-7}
rounds=${3:-3}
player=$build_dir/zuvplayer
[ -x "$player" ] || { echo "build the player first (scripts/setup-debian.sh)" >&2; exit 1; }
command -v gst-play-1.0 >/dev/null || { echo "gst-play-1.0 is missing (gstreamer1.0-plugins-base-apps)" >&2; exit 1; }
command -v mpv >/dev/null || { echo "mpv is missing (scripts/setup-debian.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "${xvfb_pid:-0}" "${bus_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

clip=$work/clip-720p.mkv
gst-launch-1.0 -q videotestsrc num-buffers=750 pattern=smpte \
    ! video/x-raw,format=I420,width=1280,height=720,framerate=25/1 \
    ! x264enc speed-preset=veryfast key-int-max=50 ! video/x-h264,profile=high \
    ! h264parse ! matroskamux name=mux ! filesink location="$clip" \
    audiotestsrc num-buffers=1300 wave=sine freq=440 ! audio/x-raw,rate=48000,channels=2 \
    ! audioconvert ! avenc_aac bitrate=128000 ! aacparse ! mux.

source scripts/xvfb.sh
start_xvfb "$work" 1280x800x24
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog)
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
bus_pid=${bus##*$'\n'}
export DISPLAY=$display QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work ZUVPLAYER_HOME=$work/home
mkdir -p "$work/home"

# The same sinks for all: a window of the X server's own, and sound kept at the clock's pace.
video_sink="ximagesink"
audio_sink="fakesink sync=true"
export ZUVPLAYER_VIDEO_SINK=$video_sink ZUVPLAYER_AUDIO_SINK=$audio_sink
mpv_args=(--no-config --really-quiet --hwdec=no --vo=x11 --ao=null --no-input-terminal)

# command... -> "wall-ms cpu-ms": its run's length, and the CPU time (user + system) of it and
# its threads, from the shell's account of its children
wall_cpu_ms() {
    local start end cpu
    start=$(date +%s%N)
    cpu=$( ("$@" >/dev/null 2>&1 || true; times) | tail -n 1 | awk '{
        split($1, u, /[ms]/); split($2, s, /[ms]/)
        printf "%d", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1000 }')
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) $cpu"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Each ends at the first frame: gst-play when its video sink stops after one buffer of a clip
# with no sound to wait for, mpv after one frame, the player when the file's first frame is on
# its sink.
first_frame_clip=$work/clip-720p-video.mkv
gst-launch-1.0 -q filesrc location="$clip" ! matroskademux ! h264parse ! matroskamux \
    ! filesink location="$first_frame_clip"
ours_first() { ZUVPLAYER_EXIT_AT_FIRST_FRAME=1 timeout 30 "$player" "$first_frame_clip"; }
gst_first() {
    timeout 30 gst-play-1.0 -q --no-interactive --videosink="identity eos-after=1 ! $video_sink" \
        --audiosink="$audio_sink" "$first_frame_clip"
}
mpv_first() { timeout 30 mpv "${mpv_args[@]}" --frames=1 "$first_frame_clip"; }

for warm in ours_first gst_first mpv_first; do "$warm" >/dev/null 2>&1 || true; done
# Rounds take the three in turn, so that a change in the machine's load meets all alike.
gst_times=() mpv_times=() our_times=() gst_cpu_times=() mpv_cpu_times=() our_cpu_times=()
for _ in $(seq "$runs"); do
    read -r wall cpu < <(wall_cpu_ms gst_first)
    gst_times+=("$wall") gst_cpu_times+=("$cpu")
    read -r wall cpu < <(wall_cpu_ms mpv_first)
    mpv_times+=("$wall") mpv_cpu_times+=("$cpu")
    read -r wall cpu < <(wall_cpu_ms ours_first)
    our_times+=("$wall") our_cpu_times+=("$cpu")
done
gst_ms=$(printf '%s\n' "${gst_times[@]}" | median)
mpv_ms=$(printf '%s\n' "${mpv_times[@]}" | median)
our_ms=$(printf '%s\n' "${our_times[@]}" | median)
gst_first_cpu=$(printf '%s\n' "${gst_cpu_times[@]}" | median)
mpv_first_cpu=$(printf '%s\n' "${mpv_cpu_times[@]}" | median)
our_first_cpu=$(printf '%s\n' "${our_cpu_times[@]}" | median)

# command... -> "cpu-seconds peak-kib" of 20 s of playing
playing() {
    local out=$work/time.txt
    /usr/bin/env time -f '%U %S %M' -o "$out" timeout -s TERM 20 "$@" >/dev/null 2>&1 || true
    tail -n 1 "$out" | awk '{print $1 + $2, $3}'
}
# Rounds of the three in turn; each figure is the median of its rounds.
gst_cpus=() gst_rsss=() mpv_cpus=() mpv_rsss=() our_cpus=() our_rsss=()
for _ in $(seq "$rounds"); do
    read -r cpu rss < <(playing gst-play-1.0 -q --no-interactive --videosink="$video_sink" \
        --audiosink="$audio_sink" "$clip")
    gst_cpus+=("$cpu") gst_rsss+=("$rss")
    read -r cpu rss < <(playing mpv "${mpv_args[@]}" "$clip")
    mpv_cpus+=("$cpu") mpv_rsss+=("$rss")
    read -r cpu rss < <(playing "$player" "$clip")
    our_cpus+=("$cpu") our_rsss+=("$rss")
done
middle() { printf '%s\n' "$@" | median; }
gst_cpu=$(middle "${gst_cpus[@]}") gst_rss=$(middle "${gst_rsss[@]}")
mpv_cpu=$(middle "${mpv_cpus[@]}") mpv_rss=$(middle "${mpv_rsss[@]}")
our_cpu=$(middle "${our_cpus[@]}") our_rss=$(middle "${our_rsss[@]}")

echo "open to first frame (median of $runs): zuvplayer ${our_ms} ms, gst-play ${gst_ms} ms, mpv ${mpv_ms} ms"
ratio "first frame against the faster of gst-play and mpv" "$our_ms" "$((gst_ms < mpv_ms ? gst_ms : mpv_ms))" 1.0
echo "cpu to first frame (median of $runs): zuvplayer ${our_first_cpu} ms, gst-play ${gst_first_cpu} ms, mpv ${mpv_first_cpu} ms"
ratio "cpu to first frame against the lower of gst-play and mpv" "$our_first_cpu" \
    "$((gst_first_cpu < mpv_first_cpu ? gst_first_cpu : mpv_first_cpu))" 1.0
echo "cpu over 20 s (median of $rounds): zuvplayer ${our_cpu} s, gst-play ${gst_cpu} s, mpv ${mpv_cpu} s"
ratio "cpu against gst-play" "$our_cpu" "$gst_cpu" 0.9
ratio "cpu against mpv" "$our_cpu" "$mpv_cpu" -
echo "peak memory (median of $rounds): zuvplayer $((our_rss / 1024)) MiB, gst-play $((gst_rss / 1024)) MiB, mpv $((mpv_rss / 1024)) MiB"
ratio "peak memory against mpv" "$our_rss" "$mpv_rss" 1.0
exit "$missed"
