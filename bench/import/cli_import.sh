#!/usr/bin/env bash
# Whole brenlow-cli processes on a district (100,000 students, two scored terms, the year
# merged): the score import of 10,000 and of 100,000 rows from .xlsx into a term without
# results, recalculation of the imported rows included; beside it the exemption (免测/缓测)
# import and the retest (补测) import of 1,000 and 10,000 rows, which must grow as their rows do. Prints wall time and peak resident memory of each process
# (/usr/bin/time), and the same import into a term whose results it replaces; beside them the
# floor, sqlite3 .import of the same rows as CSV into a table of their own.
# Aims: 10,000 rows under 0.5 s; peak memory of the 100,000-row import under 150 MB;
# 10,000 exemptions or retests in about a second, ten times the time of 1,000.
# Usage: bench/import/cli_import.sh [build dir]   (default build/). Inputs are cached there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target brenlow-cli brenlow-gen brenlow_appdir -- -j2 >/dev/null
cli="$build/app/brenlow-cli"
gen=$(find "$build/bench" -name brenlow-gen -type f -perm -u+x | head -1)
data="$build/bench-data/cli-import"
mkdir -p "$data"
if [ ! -f "$data/district/Brenlow.db" ] || [ ! -f "$data/retests10000.xlsx" ] || [ "$data/district/Brenlow.db" -ot "$build/app/Brenlow.db" ]; then
  echo "making the district and the workbooks (once) in $data ..."
  rm -rf "$data/district"
  "$gen" --home "$data/district" --students 100000 --terms 2 --year 2024 --scored --fresh >/dev/null
  "$cli" --home "$data/district" merge 2024 >/dev/null
  /usr/bin/python3 - "$data" <<'PY'
import sqlite3, sys, openpyxl
data = sys.argv[1]
db = sqlite3.connect(data + "/district/Brenlow.db")
codes = [r[0] for r in db.execute("SELECT Code FROM Student ORDER BY Code")]
head = ["学号", "姓名", "身高", "体重", "肺活量", "50米跑", "立定跳远", "坐位体前屈",
        "800米跑/1000米跑", "仰卧起坐/引体向上"]
for n in (1000, 10000, 100000):
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet()
    ws.append(head)
    for i, code in enumerate(codes[:n]):
        ws.append([code, "学生", 150 + i % 400 / 10, 45 + i % 300 / 10, 2000 + i % 3000,
                   6.5 + i % 40 / 10, 1.6 + i % 100 / 100, -5 + i % 300 / 10,
                   3 + i % 2 + i % 60 / 100, 1 + i % 50])
    wb.save("%s/scores%d.xlsx" % (data, n))
    for kind, name in (("exemptions", "exemptions"), ("retests", "retests")) if n <= 10000 else ():
        wb = openpyxl.Workbook(write_only=True)
        ws = wb.create_sheet()
        if kind == "exemptions":
            ws.append(["学号", "年度", "类别", "原因", "批准日期", "备注"])
            for i, code in enumerate(codes[:n]):
                ws.append([code, 2024, "免测" if i % 3 else "缓测", ("伤病", "残疾", "其他")[i % 3],
                           "2024-09-%02d" % (1 + i % 28), "证明已存档%d" % i])
        else:
            ws.append(head)
            for i, code in enumerate(codes[:n]):
                ws.append([code, "学生", 150 + i % 400 / 10, 45 + i % 300 / 10, 2000 + i % 3000,
                           6.5 + i % 40 / 10, 1.6 + i % 100 / 100, -5 + i % 300 / 10,
                           3 + i % 2 + i % 60 / 100, 1 + i % 50])
        wb.save("%s/%s%d.xlsx" % (data, name, n))
    with open("%s/scores%d.csv" % (data, n), "w", encoding="utf-8") as f:
        for i, code in enumerate(codes[:n]):
            f.write("%s,学生,%s,%s,%s,%s,%s,%s,%s,%s\n" % (code, 150 + i % 400 / 10,
                    45 + i % 300 / 10, 2000 + i % 3000, 6.5 + i % 40 / 10, 1.6 + i % 100 / 100,
                    -5 + i % 300 / 10, 3 + i % 2 + i % 60 / 100, 1 + i % 50))
PY
fi

timed() {  # prints "wall cpu MB" of a command
  /usr/bin/time -f "%e %U %S %M" -o "$data/time.txt" "$@" >"$data/out.txt"
  read -r secs user sys kb <"$data/time.txt"
  printf "%7.2f s %7.2f s %7.1f MB" "$secs" "$(echo "$user + $sys" | bc -l)" \
    "$(echo "$kb / 1024" | bc -l)"
}

run() {  # label, rows, term
  local label=$1 rows=$2 term=$3 work="$data/work"
  rm -rf "$work" && cp -r "$data/district" "$work"
  printf "%-34s %s   %s\n" "$label" \
    "$(timed "$cli" --home "$work" import scores "$data/scores$rows.xlsx" --term "$term")" \
    "$(tr '\n' ' ' <"$data/out.txt")"
  rm -rf "$work" && cp -r "$data/district" "$work"
  printf "%-34s %s\n" "  floor: sqlite3 .import" \
    "$(timed sqlite3 "$work/Brenlow.db" ".import --csv $data/scores$rows.csv ImportFloor")"
}
echo "brenlow-cli import scores on the district: wall, cpu (user+sys), peak RSS, output"
echo "(load average: $(cut -d' ' -f1-3 /proc/loadavg))"
run "10,000 rows, new term" 10000 2024-2025-2
run "100,000 rows, new term" 100000 2024-2025-2
run "10,000 rows, replacing a term" 10000 2024-2025-1
run "100,000 rows, replacing a term" 100000 2024-2025-1

other() {  # label, kind, rows, extra arguments
  local label=$1 kind=$2 rows=$3 work="$data/work"
  shift 3
  rm -rf "$work" && cp -r "$data/district" "$work"
  # Only a failed year takes a retest: the pupils of the file are marked as retested ones.
  [ "$kind" = retests ] && sqlite3 "$work/Brenlow.db" "UPDATE YearScore SET Retest=1 WHERE ScoreYear=2024 AND StudentCode IN (SELECT Code FROM Student ORDER BY Code LIMIT $rows)"
  printf "%-34s %s   %s\n" "$label" \
    "$(timed "$cli" --home "$work" import "$kind" "$data/$kind$rows.xlsx" "$@")" \
    "$(tr '\n' ' ' <"$data/out.txt")"
}
echo "brenlow-cli import exemptions and retests on the district: wall, cpu, peak RSS, output"
other "1,000 exemptions" exemptions 1000
other "10,000 exemptions" exemptions 10000
other "1,000 retests" retests 1000 --year 2024
other "10,000 retests" retests 10000 --year 2024
