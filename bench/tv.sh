#!/usr/bin/env bash
# Live TV on the simulated card against gst-launch-1.0 of the same source and sink, both under
# the same private X server with the same forced video sink:
#  - TV start to first frame (median of several runs): for the player, from its TV start (it
#    re-enters TV as its remembered mode) until the first frame reaches the video sink, as it
#    reports; for gst-launch-1.0, its run to the first frame less a run of an empty pipeline
#    (its own start-up);
#  - CPU time (user + system) over 20 s of showing TV, after both have started.
# The reference source is the simulated card's own chain for its first station (PAL, 768 x 576
# at 25 frames, YUY2, the station's name drawn on the pattern). Each is printed as a ratio
# against gst-launch-1.0.
# Usage: bench/tv.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
build_dir=${1:-build}
runs=${2:-7}
player=$build_dir/zuvplayer
[ -x "$player" ] || { echo "build the player first (scripts/setup-debian.sh)" >&2; exit 1; }
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 is missing (gstreamer1.0-tools)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "${xvfb_pid:-0}" "${bus_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

source scripts/xvfb.sh
start_xvfb "$work" 1280x800x24
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog)
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
bus_pid=${bus##*$'\n'}
export DISPLAY=$display QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work ZUVPLAYER_HOME=$work/home
export ZUVPLAYER_SIMULATED_DEVICES=1
unset ZUVPLAYER_SIMULATED_FAULTS
mkdir -p "$work/home"

video_sink="ximagesink"
export ZUVPLAYER_VIDEO_SINK=$video_sink

# One run that saves its settings, then the simulated card chosen and TV as the mode to return
# to ("Remember Mode").
"$player" >/dev/null 2>&1 &
first_pid=$!
sleep 4
kill -TERM "$first_pid" 2>/dev/null || true
wait "$first_pid" 2>/dev/null || true
registry=$XDG_CONFIG_HOME/zuvplayer/registry.sqlite
[ -f "$registry" ] || { echo "the player saved no settings" >&2; exit 1; }
sqlite3 "$registry" "
  UPDATE reg_values SET data = 1 WHERE folded = 'value28';
  UPDATE reg_values SET data = 0 WHERE folded = 'value111';
  UPDATE reg_values SET data = 'tv' WHERE folded = 'value88';"

reference_source=(videotestsrc is-live=true pattern=smpte75
    ! video/x-raw,width=768,height=576,framerate=25/1
    ! textoverlay 'text="ZUV One"' 'font-desc="Sans Bold 36"' shaded-background=true
      valignment=center halignment=center
    ! videobalance ! videoconvert ! video/x-raw,format=YUY2 ! queue ! videoconvert)

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
wall_ms() { # command...
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

# The player ends when TV's first frame passes to its sink (saving nothing) and says when.
ours_first() {
    ZUVPLAYER_EXIT_AT_FIRST_FRAME=1 timeout 30 "$player" 2>&1 >/dev/null |
        sed -n 's/^first tv frame after \([0-9]*\) ms$/\1/p'
}
reference_first() {
    timeout 30 gst-launch-1.0 -q "${reference_source[@]}" ! identity eos-after=1 ! $video_sink
}
reference_empty() { timeout 30 gst-launch-1.0 -q fakesrc num-buffers=1 ! fakesink; }

ours_first >/dev/null || true # warm the caches once for both
reference_first >/dev/null 2>&1 || true
ref_ms=$(for _ in $(seq "$runs"); do
    echo $(($(wall_ms reference_first) - $(wall_ms reference_empty)))
done | median)
our_ms=$(for _ in $(seq "$runs"); do ours_first; done | median)
[ -n "$our_ms" ] || { echo "the player showed no TV frame" >&2; exit 1; }

# CPU time (user + system) of 20 s of showing TV, from 5 s after the start, when both are
# showing, so that neither's own start-up counts.
cpu_seconds() { # command...
    "$@" >/dev/null 2>&1 &
    local pid=$! tick before after
    tick=$(getconf CLK_TCK)
    sleep 5
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)
    sleep 20
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$after" -v b="$before" -v t="$tick" 'BEGIN {printf "%.2f", (a - b) / t}'
}
ref_cpu=$(cpu_seconds gst-launch-1.0 -q "${reference_source[@]}" ! $video_sink)
our_cpu=$(cpu_seconds "$player")

echo "tv start to first frame: gst-launch ${ref_ms} ms, zuvplayer ${our_ms} ms (median of $runs)"
ratio "tv first frame against gst-launch" "$our_ms" "$ref_ms" 1.2
echo "cpu over 20 s: gst-launch ${ref_cpu} s, zuvplayer ${our_cpu} s"
ratio "tv cpu against gst-launch" "$our_cpu" "$ref_cpu" 1.1
exit "$missed"
