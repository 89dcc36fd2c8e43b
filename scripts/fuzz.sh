#!/usr/bin/env bash
# Builds the workbook fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build-fuzz/ and runs each for a bounded time, the committed workbook fixtures
# serving as seeds. FUZZ_SECONDS sets the time per target (default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBRENLOW_FUZZ=ON -DBRENLOW_TESTS=OFF -DBRENLOW_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2 --target fuzz_xls fuzz_xlsx fuzz_xlswriter
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in fuzz_xls fuzz_xlsx fuzz_xlswriter; do
  mkdir -p "$work/$target"
  echo "== $target (${seconds}s)"
  seeds=tests/fixtures/workbook
  [ "$target" = fuzz_xlswriter ] && seeds=""
  build-fuzz/fuzz/$target -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/$target" $seeds 2>&1 |
    grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|artifact)" || true
  if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* >/dev/null 2>&1; then
    mkdir -p build-fuzz/artifacts && cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* build-fuzz/artifacts/ 2>/dev/null || true
    echo "fuzzing $target found a failure; inputs kept in build-fuzz/artifacts" >&2
    exit 1
  fi
done
echo "fuzzing: no failures"
