#!/usr/bin/env bash
# Starts the player on the demo clip many times in a row, optionally under CPU load, and checks
# that every launch settles: the clip plays (its position moves) and the window title leaves
# "Loading...". Races in start-up show up here long before anyone sees them by hand.
#
#   scripts/launch-loop.sh [COUNT] [--load]
#
# Needs Xvfb, dbus-run-session, gdbus and xdotool (scripts/setup-debian.sh installs them) and a
# built tree (build/zuvplayer, build/sample.mkv). Exits 1 when any launch failed to settle.
set -uo pipefail
cd "$(dirname "$0")/.."
count=${1:-50}
load=0
[ "${2:-}" = "--load" ] && load=1
player=$PWD/build/zuvplayer
clip=$PWD/build/sample.mkv
[ -x "$player" ] && [ -f "$clip" ] || {
    echo "build first: build/zuvplayer and build/sample.mkv are missing" >&2
    exit 2
}

work=$(mktemp -d)
xvfb_pid=
loaders=()
cleanup() {
    kill "${loaders[@]}" $xvfb_pid 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source scripts/xvfb.sh
start_xvfb "$work" 1280x1024x24 || exit 2
if [ "$load" = 1 ]; then
    for _ in $(nproc) 1; do
        (while :; do :; done) &
        loaders+=($!)
    done
fi

# One launch inside its own session bus; prints "ok" or the reason it did not settle.
one_launch() {
    local home=$1
    mkdir -p "$home/config"
    XDG_CONFIG_HOME=$home/config DISPLAY=$display QT_QPA_PLATFORM=xcb \
        "$player" --home "$home" "$clip" >"$home/out.log" 2>&1 &
    local pid=$! first="" second="" title="" verdict="no MPRIS name"
    local dest=org.mpris.MediaPlayer2.zuvplayer path=/org/mpris/MediaPlayer2
    for _ in $(seq 1 100); do
        first=$(gdbus call --session -d $dest -o $path \
            -m org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Position \
            2>/dev/null) && break
        sleep 0.1
    done
    if [ -n "$first" ]; then
        verdict="position did not move"
        for _ in $(seq 1 40); do
            sleep 0.25
            second=$(gdbus call --session -d $dest -o $path \
                -m org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Position \
                2>/dev/null)
            if [ -n "$second" ] && [ "$second" != "$first" ]; then
                verdict=ok
                break
            fi
        done
    fi
    if [ "$verdict" = ok ]; then
        title=$(DISPLAY=$display xdotool search --pid "$pid" --name . getwindowname 2>/dev/null |
            head -1)
        for _ in $(seq 1 20); do
            case "$title" in *Loading...*) ;; *) break ;; esac
            sleep 0.25
            title=$(DISPLAY=$display xdotool search --pid "$pid" --name . getwindowname \
                2>/dev/null | head -1)
        done
        case "$title" in *Loading...*) verdict="title stayed \"$title\"" ;; esac
    fi
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
        verdict="$verdict; did not end on SIGTERM"
    fi
    wait "$pid" 2>/dev/null
    echo "$verdict"
}
export -f one_launch
export player clip display

failed=0
for i in $(seq 1 "$count"); do
    verdict=$(dbus-run-session -- bash -c 'one_launch "$0"' "$work/run$i" 2>/dev/null)
    if [ "$verdict" != ok ]; then
        failed=$((failed + 1))
        echo "launch $i: $verdict (log: kept below)"
        tail -5 "$work/run$i/out.log" | sed 's/^/    /'
    fi
done
echo "$((count - failed)) of $count launches settled"
[ "$failed" = 0 ]
