#!/usr/bin/env bash
# Installs what the build, the tests and the application need (Debian packages); packages named
# as arguments too (scripts/package.sh adds what building and checking the package needs).
set -euo pipefail
PKGS=(
  cmake ninja-build g++ clang libclang-rt-14-dev lld ccache pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev
  qt6-tools-dev qt6-documentation-tools libqt6help6 libqt6sql6-sqlite python3-markdown
  libsqlite3-dev libzip-dev zipcmp zipmerge ziptool zlib1g-dev libxlsxwriter-dev
  libgtest-dev libbenchmark-dev
  fonts-wqy-microhei fonts-noto-cjk fonts-hanazono
  qt6-translations-l10n poppler-utils
  xvfb xauth python3 python3-xlrd python3-xlwt python3-openpyxl unzip zip sqlite3
  libpq-dev postgresql
  "$@"
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
