#!/usr/bin/env bash
# The program's exit on a district (100,000 students, 200,000 term results): compaction and
# the daily backup, beside the same work done by the stock tools (SQLite's VACUUM INTO and
# `zip -1`). Checks the backup with `unzip -t`. Aim: exit under 3 s.
# Usage: bench/exit/exit.sh [build dir]   (default build/). The district is cached.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target bench_exit brenlow-gen brenlow_appdir -- -j2 >/dev/null
bench=$(find "$build/bench" -name bench_exit -type f -perm -u+x | head -1)
gen=$(find "$build/bench" -name brenlow-gen -type f -perm -u+x | head -1)
data="$build/bench-data/exit"
mkdir -p "$data"
if [ ! -f "$data/district/Brenlow.db" ] || [ "$data/district/Brenlow.db" -ot "$build/app/Brenlow.db" ]; then
  echo "making the district (once) in $data ..."
  rm -rf "$data/district"
  "$gen" --home "$data/district" --students 100000 --terms 2 --year 2024 --scored --fresh >/dev/null
fi

work="$data/work"
rm -rf "$work" && cp -r "$data/district" "$work"
echo "== brenlow exit"
"$bench" "$work"
backup=$(ls "$work"/Backup/*.bak | head -1)
unzip -tq "$backup"
printf "archive %s: %.1f MB\n" "$(basename "$backup")" "$(echo "$(stat -c %s "$backup") / 1048576" | bc -l)"

echo "== stock tools on the same file"
ref="$data/ref"
rm -rf "$ref" && mkdir -p "$ref"
/usr/bin/time -f "%e %U %S" -o "$data/t1" /usr/bin/python3 -c \
  "import sqlite3,sys; sqlite3.connect(sys.argv[1]).execute('VACUUM INTO ?', (sys.argv[2],))" \
  "$work/Brenlow.db" "$ref/Brenlow.db"
/usr/bin/time -f "%e %U %S" -o "$data/t2" zip -q -1 -j "$ref/ref.zip" "$ref/Brenlow.db"
read -r w1 u1 s1 <"$data/t1"
read -r w2 u2 s2 <"$data/t2"
printf "VACUUM INTO %5.2f s wall, %5.2f s cpu\n" "$w1" "$(echo "$u1 + $s1" | bc -l)"
printf "zip -1      %5.2f s wall, %5.2f s cpu, archive %.1f MB\n" "$w2" "$(echo "$u2 + $s2" | bc -l)" \
  "$(echo "$(stat -c %s "$ref/ref.zip") / 1048576" | bc -l)"
printf "together    %5.2f s wall, %5.2f s cpu\n" "$(echo "$w1 + $w2" | bc -l)" \
  "$(echo "$u1 + $s1 + $u2 + $s2" | bc -l)"
uptime
