#!/usr/bin/env bash
# End-to-end tests of the real desktop program under Xvfb: e2e/run.sh <build dir>.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "${1:-$here/../build}" && pwd)
if [ ! -x "$build_dir/bin/nalvo" ]; then
  echo "e2e: $build_dir/bin/nalvo is not built" >&2
  exit 1
fi
for tool in xvfb-run xauth node python3 xdotool; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if [ ! -d "$here/node_modules/puppeteer-core" ] || [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
cd "$here"
# One program at a time: the DevTools ports 9333 (overlay) and 9334 (page) are fixed.
NALVO_E2E_BUILD_DIR="$build_dir" exec node --test --test-concurrency=1 tests/
