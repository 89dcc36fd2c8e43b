#!/usr/bin/env bash
# Installs, builds and starts the program on the school's data folder, which lies outside
# build/ so that no build touches it: $BRENLOW_HOME, or else ~/.local/share/brenlow (made with
# `brenlow-cli --home DIR init` on the first run). An older database there is upgraded by the
# program itself, after a safety copy into its Backup/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
app=build/app
home="${BRENLOW_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/brenlow}"
if [ ! -f "$home/Brenlow.db" ]; then
  "$app/brenlow-cli" --home "$home" init
else
  # The program's own files follow the build; one the school changed since is kept as NAME.~N~.
  for f in exportformat.json tip.txt ClientRes.rcc Template; do
    [ -e "$app/$f" ] && cp -R -u --backup=numbered "$app/$f" "$home/"
  done
fi
echo "data folder: $home"
export BRENLOW_HOME="$home"
exec "$app/brenlow" "$@"
