#!/usr/bin/env bash
# Installs, builds and starts the program on the school's data folder, which lies outside
# build/ so that no build touches it: ~/.local/share/brenlow (under $XDG_DATA_HOME when set),
# or the folder of $BRENLOW_HOME. The program makes the per-user folder on its first start; a
# $BRENLOW_HOME folder is made here with `brenlow-cli --home DIR init`. Later starts bring newer
# program files into the folder (one the school changed is kept as NAME.~N~) and upgrade an
# older database, after a safety copy into its Backup/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
app=build/app
if [ -n "${BRENLOW_HOME:-}" ] && [ ! -f "$BRENLOW_HOME/Brenlow.db" ]; then
  "$app/brenlow-cli" --home "$BRENLOW_HOME" init
fi
exec "$app/brenlow" "$@"
