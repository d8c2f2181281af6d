#!/usr/bin/env bash
# Builds the player if needed and its Debian package,
# build/package/dangavilkiai_<version>_<arch>.deb; install that with
#   apt-get install ./build/package/dangavilkiai_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh package
if [ -f build/default/CMakeCache.txt ]; then
    cmake --preset default >/dev/null
else
    cmake --preset default -DDV_BUILD_TESTS=OFF >/dev/null
fi
cmake --build --preset default --target dangavilkiai >/dev/null
rm -rf build/package
cpack --config build/default/CPackConfig.cmake -B build/package >/dev/null
echo build/package/dangavilkiai_*_*.deb
