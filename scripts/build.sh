#!/usr/bin/env bash
# Configures and builds everything (page included) into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${NALVO_BUILD_DIR:-$root/build}"
[ -f "$build_dir/build.ninja" ] || cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j"$(nproc)"
