#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for SECONDS
# (default 60) from its seed corpus; fails on the first finding.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fiche_load_fuzzer kvtml_lines_fuzzer matcher_fuzzer kvtml2_fuzzer settings_fuzzer
                                    result_list_fuzzer anki_field_text_fuzzer anki_collection_fuzzer)
build=${FUZZ_BUILD:-build-fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all" \
  -DQUILLANE_FUZZ=ON -DQUILLANE_WINDOWS=OFF -DQUILLANE_TESTS=OFF -DQUILLANE_BENCH=OFF -DQUILLANE_HARDENING=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

declare -A dict=([kvtml_lines_fuzzer]=fuzz/kvtml.dict [kvtml2_fuzzer]=fuzz/kvtml2.dict)
for target in "${targets[@]}"; do
  seeds=fuzz/corpus/${target%_fuzzer}
  work=$(mktemp -d)
  args=(-max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 -print_final_stats=1
        -artifact_prefix="$build/fuzz/$target-")
  [ -n "${dict[$target]:-}" ] && args+=(-dict="${dict[$target]}")
  echo "== $target, $seconds s"
  status=0
  "$build/fuzz/$target" "${args[@]}" "$work" "$seeds" >"$work.log" 2>&1 || status=$?
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)' "$work.log" || true
  [ "$status" -eq 0 ] || tail -60 "$work.log"
  rm -f "$work.log"
  echo "   corpus: $(ls "$work" | wc -l) inputs"
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $target found a fault (artifact under $build/fuzz/)" >&2
    exit 1
  fi
done
