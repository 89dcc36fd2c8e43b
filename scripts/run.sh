#!/usr/bin/env bash
# Installs, builds and starts the application on its delivered database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/app/brenlow "$@"
