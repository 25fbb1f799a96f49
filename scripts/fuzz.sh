#!/usr/bin/env bash
# Fuzzes the bridge's request decoder, the companion's reply reader and the DevTools routing-field
# scanner with libFuzzer (clang, with ASan and UBSan), seeded from the decoding vectors,
# fuzz/reply_seeds and fuzz/message_seeds. CI runs each for
# a minute, both at once. For a longer run by hand:
#   NALVO_FUZZ_SECONDS=3600 bash scripts/fuzz.sh
# A crash fails the run; its input is kept in build-fuzz/findings/<target>/ (libFuzzer names it
# crash-*, leak-* or timeout-*): add it as a case to the table tests (tests/bridge/protocol/
# bridge_request_test.cpp, tests/cli/cli_reply_test.cpp or tests/devtools/message_fields_test.cpp)
# before fixing the fault.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${NALVO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${NALVO_FUZZ_SECONDS:-60}"
targets=(nalvo_fuzz_request_decoder nalvo_fuzz_reply_reader nalvo_fuzz_message_fields)

flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
[ -f "$build_dir/build.ninja" ] || cmake -S "$root" -B "$build_dir" -G Ninja -DNALVO_BUILD_APP=OFF -DNALVO_BUILD_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"

# Seeds: every request line of the decoding vectors, and the reply shapes.
corpus="$build_dir/corpus"
rm -rf "$corpus"
mkdir -p "$corpus/nalvo_fuzz_request_decoder" "$corpus/nalvo_fuzz_reply_reader" "$corpus/nalvo_fuzz_message_fields"
python3 - "$root/tests/bridge/protocol/data/bridge-request-decoding.tsv" "$corpus" <<'PY'
import json, pathlib, sys
table, corpus = sys.argv[1], pathlib.Path(sys.argv[2])
for number, row in enumerate(open(table, encoding="utf-8")):
    text = json.loads(row.split("\t")[0]).encode("utf-8", "surrogatepass")
    for target in ("nalvo_fuzz_request_decoder", "nalvo_fuzz_reply_reader"):
        (corpus / target / f"vector-{number:03}").write_bytes(text)
PY
cp "$root"/fuzz/reply_seeds/* "$corpus/nalvo_fuzz_reply_reader/"
cp "$root"/fuzz/message_seeds/* "$corpus/nalvo_fuzz_message_fields/"

pids=()
for target in "${targets[@]}"; do
  findings="$build_dir/findings/$target"
  rm -rf "$findings" && mkdir -p "$findings"
  "$build_dir/bin/$target" "$corpus/$target" -max_total_time="$seconds" -max_len=1048576 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" >"$build_dir/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "[fuzz] $target: clean, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/$target.log" | grep -o '[0-9]*$') runs in ${seconds}s"
  else
    failed=1
    echo "[fuzz] $target FAILED; input kept in build-fuzz/findings/$target/:"
    ls "$build_dir/findings/$target"
    grep -m1 -A30 -E "ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error" "$build_dir/$target.log" || tail -n 30 "$build_dir/$target.log"
  fi
done
exit "$failed"
