#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache (when installed) keeps the build folder out of its hash, so that the package build in
# build-package/ (scripts/package.sh) finds these objects.
export CCACHE_NOHASHDIR=1 CCACHE_BASEDIR="$PWD"
# Lets ccache serve compiles that use the precompiled headers (cmake/Precompiled.cmake).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build
