#!/usr/bin/env bash
# The district program on generated schools, inside a throwaway PostgreSQL cluster
# (scripts/pg-cluster.sh, fsync on):
#
#   bash bench/district/run.sh [SCHOOLS] [STUDENTS] [FILES]
#
# generates FILES different schools of STUDENTS students each (two terms of test year 2024,
# scored and merged; kept in build/bench-district/ for the next run), collects SCHOOLS schools
# (school i is file i mod FILES under its own code) and times every collect, the whole
# district, then check, analysis (district and --by-school), schools and export, five runs each
# (median). Defaults: 100 schools of 3,000 students, one file per school.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
schools=${1:-100}
students=${2:-3000}
files=${3:-$schools}
gen=$root/build/bench/common/brenlow-gen
cli=$root/build/app/brenlow-cli
district=$root/build/app/brenlow-district
for p in "$gen" "$cli" "$district"; do
  [ -x "$p" ] || { echo "build first: $p is missing (bash scripts/build.sh)" >&2; exit 1; }
done

pool=$root/build/bench-district/$students
mkdir -p "$pool"
t0=$(date +%s.%N)
made=0
for ((i = 0; i < files; i++)); do
  f=$(printf '%s/s%04d.db' "$pool" "$i")
  [ -f "$f" ] && continue
  home=$(mktemp -d "$pool/gen.XXXXXX")
  "$gen" --home "$home" --students "$students" --terms 2 --year 2024 --scored --seed $((i + 1)) >/dev/null
  BRENLOW_HOME=$home "$cli" merge 2024 >/dev/null
  mv "$home/Brenlow.db" "$f"
  rm -rf "$home"
  made=$((made + 1))
done
echo "generated $made school files in $(echo "$(date +%s.%N) - $t0" | bc) s ($files in the pool)"

export BENCH_SCHOOLS=$schools BENCH_FILES=$files BENCH_POOL=$pool BENCH_DISTRICT=$district
PG_FSYNC=on bash scripts/pg-cluster.sh bash -c '
set -euo pipefail
d=$BENCH_DISTRICT
out=$(mktemp -d)
trap "rm -rf $out" EXIT
median() { sort -n | awk "{a[NR]=\$1} END {print a[int((NR+1)/2)]}"; }
# The server'"'"'s processor seconds so far: the postmaster, its live children and the reaped ones.
server_cpu() {
  local pm t p
  pm=$(head -1 "$PGHOST/data/postmaster.pid")
  t=$(awk "{print \$14+\$15+\$16+\$17}" /proc/$pm/stat)
  for p in $(pgrep -P "$pm"); do t=$((t + $(awk "{print \$14+\$15}" /proc/$p/stat 2>/dev/null || echo 0))); done
  echo "scale=2; $t / $(getconf CLK_TCK)" | bc
}
# wall and processor seconds of one run of the program
timed() { /usr/bin/time -f "%e %U %S" -o "$out/t" "$@" >"$out/o" 2>"$out/e" || true; cat "$out/t" | tail -1; }
$d init >/dev/null
start=$(date +%s.%N)
s0=$(server_cpu)
for ((i = 0; i < BENCH_SCHOOLS; i++)); do
  f=$(printf "%s/s%04d.db" "$BENCH_POOL" $((i % BENCH_FILES)))
  timed $d collect --school "$(printf "S%04d" $i)" --name "第${i}中学" "$f" >>"$out/collect"
  grep -q "^collected" "$out/o" || { cat "$out/e" >&2; exit 1; }
done
end=$(date +%s.%N)
s1=$(server_cpu)
echo "load average: $(cut -d" " -f1-3 /proc/loadavg)"
echo "collect, $BENCH_SCHOOLS schools: whole district $(echo "$end - $start" | bc) s wall"
echo "  per school wall: median $(cut -d" " -f1 "$out/collect" | median) s, max $(cut -d" " -f1 "$out/collect" | sort -n | tail -1) s"
echo "  per school processor (user+sys): median $(awk "{print \$2+\$3}" "$out/collect" | median) s in brenlow-district; all collects $(awk "{s+=\$2+\$3} END {print s}" "$out/collect") s in brenlow-district, $(echo "$s1 - $s0" | bc) s in the server"
echo "  $(tail -1 "$out/o")"
psql -Atc "SELECT pg_size_pretty(pg_database_size(current_database()))" | sed "s/^/  database size: /"
for cmd in "check --year 2024" "analysis --year 2024" "analysis --year 2024 --by-school" "analysis --year 2024 --by-item" "schools"; do
  : >"$out/runs"
  : >"$out/server"
  for r in 1 2 3 4 5; do
    a=$(server_cpu)
    timed $d $cmd >>"$out/runs"
    echo "$(server_cpu) - $a" | bc >>"$out/server"
  done
  echo "$cmd: wall median $(cut -d" " -f1 "$out/runs" | median) s (runs: $(cut -d" " -f1 "$out/runs" | tr "\n" " ")), processor $(awk "{print \$2+\$3}" "$out/runs" | median) s program + $(median <"$out/server") s server, $(wc -l <"$out/o") lines"
done
timed $d export --year 2024 "$out/district.xlsx" >"$out/runs"
echo "export --year 2024: $(cut -d" " -f1 "$out/runs") s wall, $(awk "{print \$2+\$3}" "$out/runs") s processor; $(cat "$out/o")"
echo "load average: $(cut -d" " -f1-3 /proc/loadavg)"
'
