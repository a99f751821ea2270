#!/usr/bin/env bash
# Relaying a file broadcast to nginx's RTMP module on loopback, each result against a reference
# run in this script:
#  - the relay's own CPU time (the summed user+system time of the relay's threads, read per thread
#    from /proc at the end of the broadcast: the video encoding thread "rvenc:src", the sound's
#    "raenc:src", the muxer's "mux:src" and the RTMP sender's task thread; the broadcast's own
#    threads and their hand-over into the relay's queues are not counted) against ffmpeg taking our MMSH stream and sending it to the same server with the same
#    encoders and settings (x264 veryfast zerolatency in one thread, 2500 kbit/s held by a 600 ms
#    buffer as x264enc's constant rate does, a key frame every 2 s; AAC 128 kbit/s 44.1 kHz
#    stereo) (target: at most 1.0: we encode from the raw picture, ffmpeg decodes first);
#  - the CPU time of the broadcast with the relay on against off (printed, no target).
# Each ratio is the median of its rounds. Everything runs on loopback and ends by itself.
# Usage: bench/relay.sh [build-dir] [seconds] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
build_dir=${1:-build}
seconds=${2:-20}
rounds=${3:-5}
bench=$build_dir/zuvbroadcastbench
[ -x "$bench" ] || { echo "build the zuvbroadcastbench target first (ninja -C $build_dir zuvbroadcastbench)" >&2; exit 1; }
for tool in ffmpeg gst-launch-1.0 python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
nginx=$(command -v nginx || echo /usr/sbin/nginx)
module=/usr/lib/nginx/modules/ngx_rtmp_module.so
[ -x "$nginx" ] && [ -f "$module" ] || { echo "nginx and libnginx-mod-rtmp are needed" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

rtmp_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
load_module $module;
daemon off;
master_process off;
worker_processes 1;
error_log $work/error.log;
pid $work/nginx.pid;
events { worker_connections 64; }
rtmp { server { listen 127.0.0.1:$rtmp_port; application live { live on; } } }
CONF
"$nginx" -c "$work/nginx.conf" -p "$work/" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$rtmp_port") 2>/dev/null && break; sleep 0.05; done

# The source: 8-bit 4:2:0 H.264 with sound, as files are.
clip=$work/source.mkv
gst-launch-1.0 -q videotestsrc num-buffers=$(((seconds + 20) * 25)) pattern=ball \
    ! video/x-raw,format=I420,width=768,height=576,framerate=25/1 ! x264enc speed-preset=ultrafast \
    ! queue ! matroskamux name=m ! filesink location="$clip" \
    audiotestsrc num-buffers=$(((seconds + 20) * 44100 / 1024)) ! audio/x-raw,rate=44100,channels=2 \
    ! audioconvert ! vorbisenc ! queue ! m. >/dev/null

# broadcast [relay-target] -> cpu seconds of the broadcast
broadcast() {
    local port out
    port=$(free_port)
    out=$work/broadcast.txt
    "$bench" "$clip" "$port" "$seconds" "$@" >"$out" 2>"$work/broadcast.err" &
    local pid=$!
    pids+=("$pid")
    wait "$pid"
    grep -q '^broadcasting' "$out" || { echo "the broadcast did not start" >&2; cat "$work/broadcast.err" >&2; exit 1; }
    if [ $# -gt 0 ] && ! grep -q 'is receiving the broadcast' "$work/broadcast.err"; then
        echo "the relay never reached the server" >&2; cat "$work/broadcast.err" >&2; exit 1
    fi
    [ $# -gt 0 ] && cp "$out" "$work/threads.txt"
    sed -n 's/^cpu //p' "$out"
}

# The reference: ffmpeg reads our broadcast as a viewer and sends it on to the server.
reference() {
    local port out
    port=$(free_port)
    out=$work/reference.txt
    "$bench" "$clip" "$port" $((seconds + 10)) >"$out" 2>/dev/null &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 200); do grep -q '^broadcasting' "$out" && break; sleep 0.05; done
    TIMEFORMAT='%3U %3S'
    # The same length of stream as the relay sends: ffmpeg's probing of the stream is not counted
    # against it.
    { time timeout -s INT $((seconds + 10)) ffmpeg -nostdin -loglevel error -i "mmsh://127.0.0.1:$port/" -t "$seconds" \
        -c:v libx264 -preset veryfast -tune zerolatency -threads 1 -b:v 2500k -maxrate 2500k \
        -bufsize 1500k -g 50 -pix_fmt yuv420p -c:a aac -b:a 128k -ar 44100 -ac 2 -f flv "rtmp://127.0.0.1:$rtmp_port/live/reference" \
        >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

relay_vs_ffmpeg=()
on_vs_off=()
for round in $(seq "$rounds"); do
    cpu_off=$(broadcast)
    cpu_on=$(broadcast "rtmp://127.0.0.1:$rtmp_port/live/ours")
    cpu_relay=$(awk '$1 == "thread" && $2 ~ /^(rvenc:src|raenc:src|mux:src|task[0-9]+)$/ { s += $3 } END { printf "%.3f\n", s }' "$work/threads.txt")
    cpu_ffmpeg=$(reference)
    echo "round $round: broadcast cpu $cpu_off s, with the relay $cpu_on s (the relay's threads $cpu_relay s), ffmpeg relaying our stream $cpu_ffmpeg s"
    relay_vs_ffmpeg+=("$(awk -v r="$cpu_relay" -v f="$cpu_ffmpeg" 'BEGIN { print r / f }')")
    on_vs_off+=("$(awk -v on="$cpu_on" -v off="$cpu_off" 'BEGIN { print on / off }')")
done

echo "seconds per run: $seconds (the machine may be loaded by other work: compare within one run)"
ratio "broadcast cpu with the relay against without (median of rounds)" "$(printf '%s\n' "${on_vs_off[@]}" | median)" 1 -
printf 'relay against ffmpeg by round: %s\n' "$(printf '%s\n' "${relay_vs_ffmpeg[@]}" | sort -g | tr '\n' ' ')"
ratio "relay cpu against ffmpeg relaying our stream (median of rounds)" "$(printf '%s\n' "${relay_vs_ffmpeg[@]}" | median)" 1 1.0
exit "$missed"
