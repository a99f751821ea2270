#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (any error or warning fails), unpacks it
# into a temporary root and checks what a desktop needs: the desktop entry and the AppStream
# metainfo validate, and the unpacked program answers --help and plays a clip under Xvfb,
# finding its data under the unpacked prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${BUILD_DIR:-build}")

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

(cd "$build_dir" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/zuvplayer_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ */  depends: /'
# The plugin packages of the elements the program makes by name: decoders and encoders
# (libav), the display sinks (x, and gl: glimagesink where waylandsink cannot draw).
for plugins in gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav \
    gstreamer1.0-x gstreamer1.0-gl; do
    dpkg-deb --field "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$plugins" ||
        { echo "the package does not depend on $plugins" >&2; exit 1; }
done
# Every dependency must be installable from Debian's archive.
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; exit 1; }
# Errors and warnings fail; the informational tags are shown only.
lintian --info --display-info "$deb" >"$work/lintian.log" 2>&1 || true
grep -E '^[EWIPX]: ' "$work/lintian.log" | sed 's/^/  lintian: /' || true
if grep -qE '^[EW]: ' "$work/lintian.log"; then
    echo "lintian reports errors or warnings:" >&2
    grep -E '^[EW]: ' "$work/lintian.log" >&2
    exit 1
fi
root="$work/root"
dpkg-deb -x "$deb" "$root"

desktop-file-validate "$root/usr/share/applications/org.marlowen.ZUVPlayer.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.marlowen.ZUVPlayer.metainfo.xml"
for size in 16 22 24 32 48 64 128 256; do
    test -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/zuvplayer.png"
done
test -s "$root/usr/share/icons/hicolor/scalable/apps/zuvplayer.svg"
test -s "$root/usr/share/zuvplayer/features.mht"
test -s "$root/usr/share/zuvplayer/lang.pak"
for page in zuvplayer zuvremotechat; do
    faults=$(man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$faults" ] || { echo "the manual page of $page: $faults" >&2; exit 1; }
done

player="$root/usr/bin/zuvplayer"
test -x "$root/usr/bin/zuvremotechat"
help=$("$player" --help)
for named in --home --simulated-devices ZUVPLAYER_HOME ZUVPLAYER_SIMULATED_DEVICES \
    ZUVPLAYER_SIMULATED_FAULTS; do
    grep -q -- "$named" <<<"$help" || { echo "--help does not name $named" >&2; exit 1; }
done

# A run of the unpacked program: a fresh home, and "bin" read-only as it is when installed.
chmod a-w "$root/usr/bin"
home="$work/home"
mkdir -p "$home"
source scripts/xvfb.sh
start_xvfb "$work" 1024x768x24
# The program runs on its own session bus; MPRIS tells whether the clip plays.
env -i PATH="$PATH" HOME="$home" DISPLAY="$display" XDG_RUNTIME_DIR="$work" \
    XDG_DATA_DIRS="$root/usr/share" PLAYER="$player" CLIP="$build_dir/sample.mkv" \
    LOG="$work/player.log" \
    dbus-run-session -- bash -c '
        "$PLAYER" "$CLIP" >"$LOG" 2>&1 &
        pid=$!
        mpris() {
            dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.zuvplayer \
                /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
                string:org.mpris.MediaPlayer2.Player "string:$1" 2>/dev/null
        }
        status=
        for _ in $(seq 1 100); do
            status=$(mpris PlaybackStatus || true)
            case $status in *Playing*) break ;; esac
            sleep 0.2
        done
        first=$(mpris Position | grep -o "[0-9]*$" || echo 0)
        sleep 1
        second=$(mpris Position | grep -o "[0-9]*$" || echo 0)
        kill -TERM $pid
        for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
        kill -KILL $pid 2>/dev/null && echo "the program did not end on SIGTERM"
        wait $pid || true
        case $status in *Playing*) ;; *) echo "the unpacked program does not play: $status"; exit 1 ;; esac
        [ "$second" -gt "$first" ] || { echo "the position does not advance"; exit 1; }
    ' || { cat "$work/player.log"; exit 1; }
test -d "$home/.local/share/zuvplayer" || { echo "no program folder under the data home" >&2; exit 1; }
chmod u+w "$root/usr/bin"
echo "package check passed"
