#!/usr/bin/env bash
# The school's year in numbers on a generated district: 100,000 students with two test years of
# year results (2025 merged from two terms, 2026 a copy of it). Times the whole commands (item
# analysis, BMI, trends, the yearly report as PDF and .xlsx) beside sqlite3 reading the rows they
# count, and the term list written as .xlsx against the same rows as .xls, per row.
# Usage: bash bench/yearreport/bench_yearreport.sh [BUILD_DIR]   (median of five runs, seconds)
set -euo pipefail
BUILD=${1:-build}
CLI=$BUILD/app/brenlow-cli
GEN=$BUILD/bench/common/brenlow-gen
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

median() {  # runs "$@" five times, prints the median wall seconds
  local times=()
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(python3 -c "print($end - $start)")")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

row() { printf '%-46s %8.3f s\n' "$1" "$2"; }

D=$WORK/district
$GEN --home "$D" --students 100000 --terms 2 --year 2025 --scored --fresh >/dev/null
$CLI --home "$D" merge 2025 >/dev/null
sqlite3 "$D/Brenlow.db" "INSERT INTO YearScore (StudentCode,ScoreYear,Height,Weight,Lung,M50,Jump,
  QianQu,M8001K,OneMinute,SHW,SLung,SM5,SJ,SQ,SM8,SO,Score,ScoreGrade,Retest) SELECT StudentCode,
  2026,Height,Weight,Lung,M50,Jump,QianQu,M8001K,OneMinute,SHW,SLung,SM5,SJ,SQ,SM8,SO,Score,
  ScoreGrade,Retest FROM YearScore WHERE ScoreYear=2025;"

echo "district: 100000 students, year results of 2025 and 2026 (200000)"
FLOOR="SELECT count(*),sum(R.Lung),sum(R.SLung),sum(R.M8001K),sum(C.Grade) FROM YearScore R
  JOIN Student S ON S.Code=R.StudentCode LEFT JOIN SchoolClass C ON C.Code=S.ClassCode
  WHERE R.ScoreYear=2026"
row "floor: sqlite3 reading one year's rows" "$(median sqlite3 "$D/Brenlow.db" "$FLOOR")"
row "analysis --year 2026 --by-item" "$(median "$CLI" --home "$D" analysis --year 2026 --by-item)"
row "analysis --year 2026 --bmi" "$(median "$CLI" --home "$D" analysis --year 2026 --bmi)"
row "floor: sqlite3 reading both years' rows" \
  "$(median sqlite3 "$D/Brenlow.db" "${FLOOR/WHERE R.ScoreYear=2026/}")"
row "analysis --trend" "$(median "$CLI" --home "$D" analysis --trend)"
row "analysis --trend --by-item" "$(median "$CLI" --home "$D" analysis --trend --by-item)"
row "year-report --year 2026 --pdf" \
  "$(median "$CLI" --home "$D" year-report --year 2026 --pdf "$WORK/report.pdf")"
row "year-report --year 2026 --xlsx" \
  "$(median "$CLI" --home "$D" year-report --year 2026 --xlsx "$WORK/report.xlsx")"

# The term list: 200,000 rows as .xlsx; the same kind of rows as .xls needs a school under the
# .xls limit (32,000 students, 64,000 rows), so both formats are also timed on that one.
xlsx200=$(median "$CLI" --home "$D" export term-all "$WORK/t.xlsx" --year 2025)
row "export term-all, 200000 rows, .xlsx" "$xlsx200"
S=$WORK/school
$GEN --home "$S" --students 32000 --terms 2 --year 2025 --scored --fresh >/dev/null
xls64=$(median "$CLI" --home "$S" export term-all "$WORK/s.xls" --year 2025)
xlsx64=$(median "$CLI" --home "$S" export term-all "$WORK/s.xlsx" --year 2025)
row "export term-all, 64000 rows, .xls" "$xls64"
row "export term-all, 64000 rows, .xlsx" "$xlsx64"
printf 'per row: .xlsx (200000) / .xls (64000) = %.2f; .xlsx / .xls on the same 64000 rows = %.2f\n' \
  "$(python3 -c "print(($xlsx200 / 200000) / ($xls64 / 64000))")" \
  "$(python3 -c "print($xlsx64 / $xls64)")"
