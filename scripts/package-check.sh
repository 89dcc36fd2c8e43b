#!/usr/bin/env bash
# Installs the package that scripts/package.sh built, tries it as a new user would, and removes
# it again (as root or through sudo): brenlow-cli makes the per-user data folder, imports a small
# school (tests/fixtures/package/), prints its version; brenlow starts offscreen, shows its main
# window and ends (--smoke-test); the installed files are checked to be unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
deb=$(ls build-package/brenlow_*.deb)
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "./$deb"
home=$(mktemp -d)
cleanup() {
  rm -rf "$home"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 purge -y brenlow >/dev/null
}
trap cleanup EXIT

# A fresh home: nothing of the caller's environment reaches the programs, and a program already
# running on this machine (whose single-instance socket lies in the temporary folder) is not met.
mkdir -m 700 "$home/tmp" "$home/run"
as_new_user() {
  env -i HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/run" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 "$@"
}
fixtures=tests/fixtures/package
as_new_user brenlow-cli init
as_new_user brenlow-cli import classes "$fixtures/classes.xls"
as_new_user brenlow-cli import students "$fixtures/students.xls"
as_new_user brenlow-cli import scores "$fixtures/scores.xls" --term 2025-2026-1
as_new_user brenlow-cli recalc
as_new_user brenlow-cli version
data="$home/.local/share/brenlow"
test -f "$data/Brenlow.db" && test -f "$data/Template/学生导入模板.xls" && test -f "$data/help/brenlow.qch"
as_new_user QT_QPA_PLATFORM=offscreen brenlow --smoke-test
# The district program collects the new user's school into a throwaway cluster.
export CHECK_HOME=$home CHECK_DB=$data/Brenlow.db
bash scripts/pg-cluster.sh bash -c '
for cmd in "init" "collect --school P001 --name 包检查中学 $CHECK_DB" "schools"; do
  env -i HOME="$CHECK_HOME" TMPDIR="$CHECK_HOME/tmp" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    PGHOST="$PGHOST" PGPORT="$PGPORT" PGUSER="$PGUSER" PGDATABASE="$PGDATABASE" \
    brenlow-district $cmd || exit 1
done'
# A read-only installation: nothing the package installed was written.
dpkg --verify brenlow
echo "package check: passed"
