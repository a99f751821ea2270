#!/usr/bin/env bash
# Live TV on the simulated card, in one command: a throw-away settings folder in which the
# simulated card and its audio capture device are chosen and TV is the mode to return to, then
# the player in it. Your own settings are not touched.
# Usage: scripts/try-tv.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
player=$build_dir/zuvplayer
[ -x "$player" ] || { echo "build the player first (scripts/demo.sh or scripts/test.sh)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is missing (apt-get install sqlite3)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config ZUVPLAYER_HOME=$work/home ZUVPLAYER_SIMULATED_DEVICES=1
mkdir -p "$ZUVPLAYER_HOME"

# A first run without a window writes the settings at its end.
QT_QPA_PLATFORM=offscreen "$player" >/dev/null 2>&1 &
first=$!
sleep 3
kill -TERM "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true
registry=$XDG_CONFIG_HOME/zuvplayer/registry.sqlite
[ -f "$registry" ] || { echo "the player wrote no settings" >&2; exit 1; }
# The card (VALUE111) and its sound (VALUE110) chosen, "Remember Mode" (VALUE28) with TV as the
# last mode (VALUE88), and the TV volume (VALUE75) at 60 %.
sqlite3 "$registry" "
  UPDATE reg_values SET data = 1 WHERE folded = 'value28';
  UPDATE reg_values SET data = 0 WHERE folded IN ('value110', 'value111');
  UPDATE reg_values SET data = 40000 WHERE folded = 'value75';
  UPDATE reg_values SET data = 'tv' WHERE folded = 'value88';"

"$player"
