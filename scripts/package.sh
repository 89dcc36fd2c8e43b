#!/usr/bin/env bash
# Builds the Debian package into build-package/ (Release build, CPack's DEB generator) and checks
# it: desktop-file-validate on the menu entry, lintian on the package (fails on an error).
# What goes into the package: packaging/CMakeLists.txt, and resources/delivered.cmake for the
# delivered files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev file lintian desktop-file-utils
# The Release build compiles with build/'s optimisation flags and ccache leaves the folder out of
# its hash (as scripts/build.sh tells it), so after scripts/build.sh nearly every object comes from
# the cache. The debug information goes when CPack strips the programs.
export CCACHE_NOHASHDIR=1 CCACHE_BASEDIR="$PWD"
# Lets ccache serve compiles that use the precompiled headers (cmake/Precompiled.cmake).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" \
  -DBRENLOW_TESTS=OFF -DBRENLOW_BENCH=OFF >/dev/null
cmake --build build-package
rm -f build-package/brenlow_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/brenlow_*.deb)
desktop-file-validate packaging/brenlow.desktop
echo "== lintian $deb"
lintian --display-info --fail-on error "$deb"
echo "package: $deb"
