#!/usr/bin/env bash
# Builds the workbook fuzz targets with clang (libFuzzer, AddressSanitizer with LeakSanitizer,
# UndefinedBehaviorSanitizer) and runs each over the committed workbook fixtures, every past
# finding under tests/fixtures/workbook/fuzz/ included.
#
# Two modes:
#   bash scripts/fuzz.sh                    deterministic: a fixed seed and a fixed number of
#                                           runs (FUZZ_SEED, default 1; FUZZ_RUNS, default
#                                           5000), so the same commit always gives the same
#                                           answer. This is what ctest runs.
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh   open-ended: random seed, that many seconds per
#                                           target, for longer hunts. A finding is kept in
#                                           <build>/artifacts; add it to the fuzz fixtures.
# FUZZ_BUILD_DIR sets the build folder (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
if [ -n "${FUZZ_SECONDS:-}" ]; then
  limits=(-max_total_time="$FUZZ_SECONDS")
  mode="${FUZZ_SECONDS}s"
else
  limits=(-runs="${FUZZ_RUNS:-5000}" -seed="${FUZZ_SEED:-1}")
  mode="${FUZZ_RUNS:-5000} runs, seed ${FUZZ_SEED:-1}"
fi
# Line tables are all a sanitizer report needs to name file and line.
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in fuzz_xls fuzz_xlsx fuzz_xlswriter; do
  # New inputs go to the first (scratch) folder, never into the committed fixtures.
  mkdir -p "$work/$target"
  echo "== $target ($mode)"
  seeds=tests/fixtures/workbook
  [ "$target" = fuzz_xlswriter ] && seeds=""
  status=0
  "$build/$target" "${limits[@]}" -rss_limit_mb=2048 -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/$target" $seeds >"$work/$target.log" 2>&1 ||
    status=$?
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|INFO: a leak|artifact)" \
    "$work/$target.log" || true
  if [ "$status" -ne 0 ] ||
    ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* >/dev/null 2>&1; then
    mkdir -p "$build/artifacts"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$build/artifacts/" 2>/dev/null || true
    tail -40 "$work/$target.log" >&2
    echo "fuzzing $target found a failure; inputs kept in $build/artifacts" >&2
    exit 1
  fi
done
echo "fuzzing: no failures"
