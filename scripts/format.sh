#!/usr/bin/env bash
# Checks the C++ sources against .clang-format, or rewrites them with --apply.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--apply" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Sources differ from .clang-format; run: bash scripts/format.sh --apply" >&2
  exit 1
fi
