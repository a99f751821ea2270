#!/usr/bin/env bash
# Start-up time: process start to the main window's first paint, as a ratio against a minimal
# Qt Widgets program built here, both under the same private X server. Median of several runs,
# the two taking turns.
# Usage: bench/startup.sh [build-dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
build_dir=${1:-build}
runs=${2:-9}
player=$build_dir/zuvplayer
[ -x "$player" ] || { echo "build the player first (scripts/setup-debian.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill "${xvfb_pid:-0}" "${bus_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

cat > "$work/minimal.cpp" <<'CPP'
#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
// Qt's "hello world": one label in a window.
class Window : public QLabel {
public:
    Window() : QLabel(QStringLiteral("Hello, world")) {}
protected:
    void paintEvent(QPaintEvent *event) override {
        QLabel::paintEvent(event);
        std::fflush(nullptr);
        std::_Exit(0);
    }
};
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    Window window;
    window.resize(647, 560);
    window.show();
    return app.exec();
}
CPP
g++ -std=c++20 -O2 -fPIC "$work/minimal.cpp" -o "$work/minimal" $(pkg-config --cflags --libs Qt6Widgets)

source scripts/xvfb.sh
start_xvfb "$work" 1024x768x24

# A session bus as on a desktop, so that neither program waits for one to be launched.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog)
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
bus_pid=${bus##*$'\n'}
export DISPLAY=$display QT_QPA_PLATFORM=xcb ZUVPLAYER_EXIT_AT_FIRST_PAINT=1
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work ZUVPLAYER_HOME=$work/home
mkdir -p "$work/home"

wall_ms() { # command...
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

"$player" >/dev/null 2>&1 || true # warm the caches once for both
"$work/minimal" >/dev/null 2>&1 || true
# Rounds alternate between the two, so that a change in the machine's load meets both alike.
reference_times=() our_times=()
for _ in $(seq "$runs"); do
    reference_times+=("$(wall_ms "$work/minimal")")
    our_times+=("$(wall_ms "$player")")
done
reference=$(printf '%s\n' "${reference_times[@]}" | median)
ours=$(printf '%s\n' "${our_times[@]}" | median)
echo "minimal Qt Widgets program (a label): ${reference} ms (median of $runs)"
echo "zuvplayer:                  ${ours} ms (median of $runs)"
ratio "start to first paint against a minimal Qt program" "$ours" "$reference" 1.3
exit "$missed"
