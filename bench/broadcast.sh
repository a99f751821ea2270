#!/usr/bin/env bash
# Broadcasting a file, each result a ratio against a reference run in this script:
#  - CPU time (user + system) of broadcasting a 384x288 WMV2 650 kbit/s + WMA2 stream of a file
#    against ffmpeg encoding the same file to the same codecs and bitrates into an ASF file
#    (target: at most 1.1);
#  - CPU time of the broadcast with 32 viewers against 1 viewer (target: at most 1.1);
#  - CPU time of the broadcast against VLC serving the same file as an MMSH server at the same
#    size, codecs, bitrates and key-frame interval, with one viewer each (printed, no target),
#    and the video bitrate each delivers, as ffprobe measures it over the stream;
#  - a late viewer's time to its first decoded frame (ffmpeg over mmsh://, its own start-up
#    included) against the key-frame interval (target: at most the interval + 0.5 s).
# The CPU runs are repeated (5 rounds unless told), each round running the three one after the other, and each ratio is
# the median of its rounds: a shared machine's load drifts by more than the differences measured.
# Everything runs on loopback and ends by itself.
# Usage: bench/broadcast.sh [build-dir] [seconds] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
build_dir=${1:-build}
seconds=${2:-20}
rounds=${3:-5}
bench=$build_dir/zuvbroadcastbench
[ -x "$bench" ] || { echo "build the zuvbroadcastbench target first (ninja -C $build_dir zuvbroadcastbench)" >&2; exit 1; }
for tool in ffmpeg ffprobe curl gst-launch-1.0 vlc; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The source: a 768x576 clip with sound, long enough for every run (the late viewers included),
# in the usual 8-bit 4:2:0 H.264 of files and broadcasts (x264 would otherwise take the test
# pattern's 4:4:4 and make a 10-bit High 4:4:4 stream, which few files are).
clip=$work/source.mkv
gst-launch-1.0 -q videotestsrc num-buffers=$(((seconds + 100) * 25)) pattern=ball \
    ! video/x-raw,format=I420,width=768,height=576,framerate=25/1 ! x264enc speed-preset=ultrafast \
    ! queue ! matroskamux name=m ! filesink location="$clip" \
    audiotestsrc num-buffers=$(((seconds + 100) * 44100 / 1024)) ! audio/x-raw,rate=44100,channels=2 \
    ! audioconvert ! vorbisenc ! queue ! m. >/dev/null

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# port: reads the stream as a Windows Media player would, until the server ends it. Viewers are
# other computers on a real broadcast; here they run at the lowest priority, so that 32 of them
# (more CPU than the broadcast itself) take their time from what is idle rather than from it.
viewer() {
    nice -n 19 curl -s -o /dev/null --max-time $((seconds + 15)) -A "NSPlayer/7.10.0.3059" \
        -H "Pragma: xPlayStrm=1" "http://127.0.0.1:$1/" || true
}

# broadcast viewers -> "cpu-seconds" (and the settings line in $work/config)
broadcast() {
    local viewers=$1 port out
    port=$(free_port)
    out=$work/broadcast-$viewers.txt
    "$bench" "$clip" "$port" "$seconds" >"$out" 2>"$work/broadcast-$viewers.err" &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 200); do grep -q '^broadcasting' "$out" && break; sleep 0.05; done
    grep -q '^broadcasting' "$out" || { echo "the broadcast did not start" >&2; cat "$work/broadcast-$viewers.err" >&2; exit 1; }
    local viewer_pids=()
    for _ in $(seq "$viewers"); do viewer "$port" & viewer_pids+=($!); done
    wait "$pid"
    for v in "${viewer_pids[@]}"; do wait "$v" 2>/dev/null || true; done
    head -1 "$out" >"$work/config"
    sed -n 's/^viewers //p' "$out" >"$work/viewers-$viewers"
    sed -n 's/^cpu //p' "$out"
}

# The reference: the same file, in the same real time, to the same codecs into an ASF file.
reference() {
    local config video_bitrate keyint_ms audio_bitrate audio_rate audio_channels
    config=$(cat "$work/config")
    video_bitrate=$(sed -n 's/.* \([0-9]*\) bit\/s, key.*/\1/p' <<<"$config")
    keyint_ms=$(sed -n 's/.*every \([0-9]*\) ms.*/\1/p' <<<"$config")
    audio_bitrate=$(sed -n 's/.*audio \([0-9]*\) bit\/s.*/\1/p' <<<"$config")
    audio_rate=$(sed -n 's/.* \([0-9]*\) Hz.*/\1/p' <<<"$config")
    audio_channels=$(sed -n 's/.* \([0-9]*\) ch$/\1/p' <<<"$config")
    TIMEFORMAT='%3U %3S'
    { time ffmpeg -nostdin -loglevel error -y -re -t "$seconds" -i "$clip" \
        -vf scale=384:288 -r 25 -c:v wmv2 -b:v "$video_bitrate" -g $((keyint_ms * 25 / 1000)) \
        -c:a wmav2 -b:a "$audio_bitrate" -ar "$audio_rate" -ac "$audio_channels" \
        "$work/reference.asf" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}

# VLC as the reference server: the same file, size, codecs, bitrates and key-frame interval,
# served over MMSH to one viewer -> "cpu-seconds video-kbit/s". VLC refuses to run as root, so it
# runs as nobody there.
vlc_server() {
    local config video_bitrate keyint_ms audio_bitrate audio_rate audio_channels port as=()
    config=$(cat "$work/config")
    video_bitrate=$(sed -n 's/.* \([0-9]*\) bit\/s, key.*/\1/p' <<<"$config")
    keyint_ms=$(sed -n 's/.*every \([0-9]*\) ms.*/\1/p' <<<"$config")
    audio_bitrate=$(sed -n 's/.*audio \([0-9]*\) bit\/s.*/\1/p' <<<"$config")
    audio_rate=$(sed -n 's/.* \([0-9]*\) Hz.*/\1/p' <<<"$config")
    audio_channels=$(sed -n 's/.* \([0-9]*\) ch$/\1/p' <<<"$config")
    port=$(free_port)
    if [ "$(id -u)" -eq 0 ]; then
        as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        chmod 755 "$work" && chmod 644 "$clip"
    fi
    TIMEFORMAT='%3U %3S'
    { time "${as[@]}" vlc -I dummy --no-video-title-show --quiet "$clip" \
        --sout "#transcode{vcodec=WMV2,vb=$((video_bitrate / 1000)),width=384,height=288,fps=25,acodec=wma2,ab=$((audio_bitrate / 1000)),channels=$audio_channels,samplerate=$audio_rate}:std{access=mmsh,mux=asfh,dst=127.0.0.1:$port}" \
        --sout-avcodec-keyint=$((keyint_ms * 25 / 1000)) --run-time="$seconds" vlc://quit \
        >/dev/null 2>&1; } 2>"$work/vlc-time" &
    local vlc=$!
    sleep 3
    delivered "mmsh://127.0.0.1:$port/" >"$work/vlc-kbps"
    wait "$vlc" 2>/dev/null || true
    echo "$(awk '{ print $1 + $2 }' "$work/vlc-time") $(cat "$work/vlc-kbps")"
}

# url -> the video bitrate (kbit/s) over 10 s of the stream, from the sizes of its packets.
delivered() {
    timeout 25 ffprobe -v error -select_streams v:0 -read_intervals "%+10" -show_entries \
        packet=size -of csv=p=0 "$1" 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s * 8 / 10 / 1000 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

vs_reference=()
vs_vlc=()
many_vs_one=()
for round in $(seq "$rounds"); do
    cpu_one=$(broadcast 1)
    cpu_many=$(broadcast 32)
    cpu_reference=$(reference)
    read -r cpu_vlc vlc_kbps < <(vlc_server)
    echo "round $round: broadcast cpu $cpu_one s, with 32 viewers $cpu_many s, ffmpeg to asf $cpu_reference s, vlc serving $cpu_vlc s"
    vs_vlc+=("$(awk -v a="$cpu_one" -v b="$cpu_vlc" 'BEGIN { print (b > 0) ? a / b : 0 }')")
    vs_reference+=("$(awk -v a="$cpu_one" -v b="$cpu_reference" 'BEGIN { print a / b }')")
    many_vs_one+=("$(awk -v a="$cpu_many" -v b="$cpu_one" 'BEGIN { print a / b }')")
done
config=$(cat "$work/config")
keyint_ms=$(sed -n 's/.*every \([0-9]*\) ms.*/\1/p' <<<"$config")

# Late viewers: joining a running broadcast at different points of the key-frame interval,
# ffmpeg's time to its first decoded frame (the median of them); one that decodes nothing within
# 15 s counts as 15 s.
port=$(free_port)
"$bench" "$clip" "$port" $((seconds + 60)) >"$work/late.txt" 2>/dev/null &
late_pid=$!
pids+=("$late_pid")
for _ in $(seq 200); do grep -q '^broadcasting' "$work/late.txt" && break; sleep 0.05; done
sleep 3
our_kbps=$(delivered "mmsh://127.0.0.1:$port/")
late_times=()
for offset in 0 0.7 1.4 2.1 2.8; do
    sleep "$offset"
    start=$(date +%s%N)
    timeout -s KILL 15 ffmpeg -nostdin -loglevel error -analyzeduration 0 -probesize 32768 \
        -i "mmsh://127.0.0.1:$port/" -map 0:v -fps_mode passthrough -frames:v 1 -f null - \
        >/dev/null 2>&1 || true
    late_times+=($((($(date +%s%N) - start) / 1000000)))
done
late_ms=$(printf '%s\n' "${late_times[@]}" | sort -n | sed -n 3p)
kill "$late_pid" 2>/dev/null || true
wait "$late_pid" 2>/dev/null || true

echo "$config"
echo "seconds per run: $seconds (the machine may be loaded by other work: compare within one run)"
ratio "broadcast cpu against ffmpeg to asf (median of rounds)" "$(printf '%s\n' "${vs_reference[@]}" | median)" 1 1.1
echo "viewers at the end: $(cat "$work/viewers-1") and $(cat "$work/viewers-32")"
printf '32 viewers against 1 by round: %s\n' "$(printf '%s\n' "${many_vs_one[@]}" | sort -g | tr '\n' ' ')"
ratio "32 viewers cpu against 1 viewer (median of rounds)" "$(printf '%s\n' "${many_vs_one[@]}" | median)" 1 1.1
ratio "broadcast cpu against vlc serving the same stream (median of rounds)" "$(printf '%s\n' "${vs_vlc[@]}" | median)" 1 -
echo "delivered video bitrate: ours $our_kbps kbit/s, vlc $vlc_kbps kbit/s (set: $(sed -n 's/.* \([0-9]*\) bit\/s, key.*/\1/p' "$work/config" | awk '{ print $1 / 1000 }') kbit/s)"
echo "late viewers' first frames (ms): ${late_times[*]}"
echo "late viewer first frame (median) $late_ms ms, key-frame interval $keyint_ms ms"
ratio "late viewer first frame against the key-frame interval" "$late_ms" "$keyint_ms" \
    "$(awk -v k="$keyint_ms" 'BEGIN { printf "%.2f", (k + 500) / k }')"
exit "$missed"
