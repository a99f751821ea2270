#!/usr/bin/env bash
# Sets up, builds and starts the player on a short clip generated at build time. Its settings
# and files go to build/demo-home, so the demo leaves the user's own settings alone.
set -euo pipefail
cd "$(dirname "$0")/.."
# The program, its chat client and the clip; the tests are left for scripts/test.sh.
BUILD_TARGETS="zuvplayer zuvremotechat sample_clip" bash scripts/setup-debian.sh
home=$PWD/build/demo-home
mkdir -p "$home/config"
export XDG_CONFIG_HOME=$home/config
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found; starting the player under xvfb-run (nothing will be visible)." >&2
    exec xvfb-run -a ./build/zuvplayer --home "$home" build/sample.mkv
fi
exec ./build/zuvplayer --home "$home" build/sample.mkv
