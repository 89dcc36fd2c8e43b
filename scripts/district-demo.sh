#!/usr/bin/env bash
# Tries the district program in one command: builds it when needed, generates three small
# schools, starts a throwaway PostgreSQL cluster in a temporary folder (scripts/pg-cluster.sh;
# as root the server runs as nobody), collects the schools and shows the district. The cluster
# and every file are gone afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ ! -x build/app/brenlow-district ] || [ ! -x build/bench/common/brenlow-gen ]; then
  bash scripts/setup.sh
  bash scripts/build.sh
fi

work=$(mktemp -d /tmp/brenlow-district-demo.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "== generating three schools (600 students each, test year 2024)"
for i in 1 2 3; do
  build/bench/common/brenlow-gen --home "$work/school$i" --students 600 --terms 2 --year 2024 \
    --scored --seed "$i" >/dev/null
  BRENLOW_HOME=$work/school$i build/app/brenlow-cli merge 2024 >/dev/null
done
# The second school's data comes as a safety copy, as a school would send it.
(cd "$work/school2" && zip -q "$work/20240701-120000-send.zip" Brenlow.db)

export DEMO_WORK=$work DEMO_BIN=$root/build/app/brenlow-district
bash scripts/pg-cluster.sh bash -c '
set -euo pipefail
d=$DEMO_BIN
say() { printf "\n== %s\n" "$*"; }
say "brenlow-district init"
$d init
say "brenlow-district collect (a database file, a safety copy, a database file)"
$d collect --school 3301001 --name "城关第一中学" "$DEMO_WORK/school1/Brenlow.db"
$d collect --school 3301002 --name "实验中学" "$DEMO_WORK/20240701-120000-send.zip"
$d collect --school 3301003 --name "第三中学" "$DEMO_WORK/school3/Brenlow.db"
say "brenlow-district schools"
$d schools
say "brenlow-district analysis --year 2024"
$d analysis --year 2024
say "brenlow-district analysis --year 2024 --by-school"
$d analysis --year 2024 --by-school
say "brenlow-district check --year 2024 (the first 10 lines)"
$d check --year 2024 >"$DEMO_WORK/check.txt" 2>"$DEMO_WORK/check.err" || true
head -10 "$DEMO_WORK/check.txt"
cat "$DEMO_WORK/check.err"
say "brenlow-district export --year 2024"
$d export --year 2024 "$DEMO_WORK/district.xlsx"
'
echo
echo "The demonstration cluster is stopped and removed. docs/district.md says how to run a real one."
