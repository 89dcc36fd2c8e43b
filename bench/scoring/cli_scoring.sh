#!/usr/bin/env bash
# Whole brenlow-cli processes on a district (100,000 students, 200,000 term results as an
# import stores them: unscored, CalcTimes 0): the recalculation that scores them all, the
# same recalculation again (nothing changes, nothing is written), and the year merge; beside
# each, its floor: sqlite3 reading the same term rows with each student's sex and grade (the
# recalculation's rows), and the term rows in the merge's order.
# Prints wall time, processor time (user + system) and peak resident memory of each process.
# Aims: recalc of 200,000 rows under 1.5 s; merge under 1 s.
# Usage: bench/scoring/cli_scoring.sh [build dir]   (default build/). The district is cached.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target brenlow-cli brenlow-gen brenlow_appdir -- -j2 >/dev/null
cli="$build/app/brenlow-cli"
gen=$(find "$build/bench" -name brenlow-gen -type f -perm -u+x | head -1)
data="$build/bench-data/cli-scoring"
mkdir -p "$data"
if [ ! -f "$data/district/Brenlow.db" ] || [ "$data/district/Brenlow.db" -ot "$build/app/Brenlow.db" ]; then
  echo "making the district (once) in $data ..."
  rm -rf "$data/district"
  "$gen" --home "$data/district" --students 100000 --terms 2 --year 2024 --fresh >/dev/null
fi

work="$data/work"
run() {  # label, command...
  local label=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$data/time.txt" "$cli" --home "$work" "$@" >"$data/out.txt"
  read -r secs user sys kb <"$data/time.txt"
  printf "%-34s %6.2f s wall %6.2f s cpu %7.1f MB   %s\n" "$label" "$secs" \
    "$(echo "$user + $sys" | bc -l)" "$(echo "$kb / 1024" | bc -l)" "$(tr '\n' ' ' <"$data/out.txt")"
}
echo "brenlow-cli on the district (wall, processor, peak RSS, output)"
echo "(load average: $(cut -d' ' -f1-3 /proc/loadavg))"
rm -rf "$work" && cp -r "$data/district" "$work"
run "recalc, 200,000 unscored" recalc
run "recalc again, nothing changes" recalc
run "merge 2024" merge 2024
run "merge 2024 again" merge 2024
floor() {  # label, statement
  /usr/bin/time -f "%e %U %S %M" -o "$data/time.txt" sqlite3 "$work/Brenlow.db" "$2" >/dev/null
  read -r secs user sys kb <"$data/time.txt"
  printf "%-34s %6.2f s wall %6.2f s cpu %7.1f MB\n" "$1" "$secs" \
    "$(echo "$user + $sys" | bc -l)" "$(echo "$kb / 1024" | bc -l)"
}
floor "floor: sqlite3, the recalc's read" \
  "Select T.ID,T.StudentCode,T.Height,T.Weight,T.Lung,T.M50,T.Jump,T.QianQu,T.M8001K,T.OneMinute,
   T.SHW,T.SLung,T.SM5,T.SJ,T.SQ,T.SM8,T.SO,T.Score,T.ScoreGrade,IIF(S.Sex='男',1,0),C.Grade
   From TermScore T Left Join Student S On S.Code=T.StudentCode
   Left Join SchoolClass C On C.Code=S.ClassCode Where T.CalcTimes=0 Order By T.ID"
floor "floor: sqlite3, the merge's read" \
  "Select StudentCode,Height,Weight,Lung,M50,M8001K,Jump,QianQu,OneMinute From TermScore
   Where +Term In ('2023-2024-2','2024-2025-1') Order By StudentCode,Term"
