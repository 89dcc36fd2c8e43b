#!/usr/bin/env bash
# Takes the user guide's pictures anew from the real program on an example school, under a
# virtual display: docs/guide/images/*.png. Run it after a window changed, then rebuild (the
# help is built from docs/guide).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build ] || bash scripts/build.sh
cmake --build build -j2 --target guide_screenshots
out=docs/guide/images
mkdir -p "$out"
take() { LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1280x800x24" build/tests/ui/help/guide_screenshots "$out"; }
missing=$(grep -ho 'images/[a-z-]*\.png' docs/guide/*.md | sort -u | while read -r p; do
  [ -f "docs/guide/$p" ] || echo "$p"; done)
take
# The help window's own picture shows a page of the help, which needs the pictures first.
if [ -n "$missing" ]; then
  cmake --build build -j2 --target brenlow_help
  take
fi
cmake --build build -j2 --target brenlow_help
ls -l "$out"
