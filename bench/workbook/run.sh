#!/usr/bin/env bash
# Workbook layer against the Python libraries, same work in the same run:
#   read a 100,000-row, 10-column .xlsx (openpyxl), read the same rows as .xls (xlrd; the
#   format stops at 65,536 rows), write a 60,000-row, 20-column .xls (xlwt).
# Usage: bench/workbook/run.sh [build dir]   (default build/). Inputs are cached in the build dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target workbook_bench >/dev/null
bench="$build/bench/workbook/workbook_bench"
peers="$root/bench/workbook/peers.py"
data="$build/bench-data/workbook"
mkdir -p "$data"
echo "making inputs (once) in $data ..."
/usr/bin/python3 "$peers" make-inputs "$data"

row() {  # name, ours, peer name, peer output
  local name=$1 ours=$2 peer=$3 theirs=$4
  read -r oc ow on <<<"$ours"
  read -r pc pw pn <<<"$theirs"
  printf "%-26s %8.3f %8.3f   %-8s %8.3f %8.3f   %6.1fx %6.1fx   %s/%s\n" "$name" "$oc" "$ow" \
    "$peer" "$pc" "$pw" "$(echo "$pc / $oc" | bc -l)" "$(echo "$pw / $ow" | bc -l)" "$on" "$pn"
}
echo "seconds, best of 3 runs (openpyxl and xlwt: 1 run); ratio = python / brenlow"
printf "%-26s %8s %8s   %-8s %8s %8s   %7s %7s   %s\n" "workload" "cpu" "wall" "peer" "cpu" \
  "wall" "cpu" "wall" "cells"
row "read .xlsx 100,000 x 10" "$("$bench" read "$data/read100k.xlsx")" openpyxl \
  "$(/usr/bin/python3 "$peers" read-xlsx "$data/read100k.xlsx")"
row "read .xls 65,536 x 10" "$("$bench" read "$data/read65k.xls")" xlrd \
  "$(/usr/bin/python3 "$peers" read-xls "$data/read65k.xls" 3)"
row "write .xls 60,000 x 20" "$("$bench" write-xls "$data/ours.xls")" xlwt \
  "$(/usr/bin/python3 "$peers" write-xls "$data/theirs.xls")"
