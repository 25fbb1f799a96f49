#!/usr/bin/env bash
# Runs the core's test suites (no desktop program, no page) under ASan+UBSan, and the pty, bridge,
# watch, companion and devtools suites under TSan, each kind in a build folder of its own (build-asan,
# build-tsan) that holds only the libraries and test programs. Any sanitizer report fails the run;
# the summary names the suite and shows the report. Suppressions: none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Every folder of tests/ that holds tests is a suite: tests/bridge/protocol is bridge_protocol.
mapfile -t asan_suites < <(cd "$root/tests" && find . -name '*_test.cpp' -printf '%h\n' | sed 's|^\./||; s|/|_|g' | sort -u)
tsan_suites=(pty bridge watch cli devtools)

# configure DIR FLAGS: the core alone, instrumented with FLAGS.
configure() {
  [ -f "$1/build.ninja" ] && return
  cmake -S "$root" -B "$1" -G Ninja -DNALVO_BUILD_APP=OFF -DNALVO_STATIC_CLI=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1 -fno-omit-frame-pointer $2" -DCMAKE_EXE_LINKER_FLAGS="$2" >/dev/null
}

# build_and_run KIND DIR SUITE...: builds the suites' programs, runs them side by side, reports.
build_and_run() {
  local kind=$1 dir=$2
  shift 2
  local targets=(nalvo-cli)
  for suite in "$@"; do targets+=("nalvo_${suite}_tests"); done
  if ! cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" >"$dir/build.log" 2>&1; then
    echo "[sanitize] $kind build failed, log in ${dir#$root/}/build.log"
    grep -m5 -A10 -E 'error|FAILED' "$dir/build.log" || tail -n 30 "$dir/build.log"
    return 1
  fi
  for suite in "$@"; do
    (
      cd "$dir"
      NALVO_TEST=1 timeout 1200 "bin/nalvo_${suite}_tests" >"$suite.log" 2>&1
      echo $? >"$suite.rc"
    ) &
  done
  wait
  local failed=0
  for suite in "$@"; do
    local rc log="$dir/$suite.log"
    rc=$(cat "$dir/$suite.rc")
    if [ "$rc" -eq 0 ] && ! grep -qE 'ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|runtime error:' "$log"; then
      echo "[sanitize] $kind $suite: clean ($(grep -m1 -oE '[0-9]+ tests? from [0-9]+ test suites? ran' "$log" || echo 'no count'))"
      continue
    fi
    failed=1
    echo "[sanitize] $kind $suite: FAILED (exit $rc), log in ${log#$root/}"
    grep -E '^\[  FAILED  \]|SUMMARY: ' "$log" | sort -u | head -n 20 || true
    grep -m1 -B2 -A40 -E 'ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|runtime error:' "$log" || tail -n 40 "$log"
  done
  return "$failed"
}

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

status=0
configure "$root/build-asan" "-fsanitize=address,undefined -fno-sanitize-recover=undefined"
build_and_run asan "$root/build-asan" "${asan_suites[@]}" || status=1
configure "$root/build-tsan" "-fsanitize=thread"
build_and_run tsan "$root/build-tsan" "${tsan_suites[@]}" || status=1
exit "$status"
