#!/usr/bin/env bash
# Builds and runs every test: the core and companion (CTest), the core again under ASan+UBSan and
# TSan, the fuzz targets for a minute each, then the page (Vitest) and the end-to-end tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${NALVO_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
(cd "$build_dir" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
"$root/scripts/sanitize.sh"
"$root/scripts/fuzz.sh"
if [ -f "$root/ui/package.json" ]; then
  (cd "$root/ui" && npx vitest run)
fi
# End-to-end tests of the real application under Xvfb.
if [ -x "$root/e2e/run.sh" ]; then
  "$root/e2e/run.sh" "$build_dir"
fi
