#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing ZUV Player need (only those
# missing), then configures and builds into ./build (or $BUILD_DIR): every target, or only those
# named in $BUILD_TARGETS (blank separated).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
    libsqlite3-dev libsodium-dev libgumbo-dev libx11-dev libxss-dev
    libgsf-1-dev libasound2-dev libfontconfig-dev
    # build: the broadcast's video encoder
    libavcodec-dev libavutil-dev
    libgtest-dev libgmock-dev
    # install and package: icon sizes, the Debian package and its checks (lintian, and man to
    # check the manual pages)
    librsvg2-bin dpkg-dev file desktop-file-utils appstream lintian man-db gzip
    # run: decoders, encoders for the generated clips, video output
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools gstreamer1.0-x
    # run: the desktop broadcast on Wayland reads the screen the portal shares through PipeWire
    gstreamer1.0-pipewire
    # tests: a private X server and session bus; sqlite3 to read the settings database
    xvfb xauth dbus-daemon sqlite3 clang-format
    # tests: the small DVD authored from generated clips
    dvdauthor
    # tests: a window manager and pointer input for window dragging and desktop mode
    openbox xdotool
    # benchmarks: gst-play-1.0 and mpv, the reference players of bench/playback.sh
    gstreamer1.0-plugins-base-apps mpv
    # tests: ffprobe and ffmpeg, an independent mmsh:// client for the broadcast server; ffmpeg
    # also encodes the small DVD's clips
    ffmpeg
    # tests: VLC (cvlc), a second mmsh:// client that decodes the broadcast
    vlc-bin vlc-plugin-base
    # tests: nginx with its RTMP module, the streaming server the broadcast relay feeds
    nginx libnginx-mod-rtmp
    # tests: a private PipeWire daemon (and pw-link, pw-dump) behind the screen cast portal double
    pipewire-bin
    # tests and benchmarks: other servers the stream client plays from: VLC's MMSH server (cvlc,
    # transcoding with its base plugins; also the broadcast benchmark's reference), a self-signed
    # TLS server (openssl s_server), and a live RTSP
    # server of our own on GStreamer's RTSP server library
    vlc-bin vlc-plugin-base openssl libgstrtspserver-1.0-dev
    # fuzzing (scripts/fuzz.sh): Clang with its libFuzzer and sanitizer runtimes
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
fi

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    ${CMAKE_ARGS:-}
targets=()
for target in ${BUILD_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
