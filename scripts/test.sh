#!/usr/bin/env bash
# Sets up and builds, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
build_dir=${BUILD_DIR:-build}
if command -v clang-format >/dev/null; then
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
fi
ctest --test-dir "$build_dir" --output-on-failure --parallel 2 --timeout 600
BUILD_DIR="$build_dir" bash scripts/package-check.sh
