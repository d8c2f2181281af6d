#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test
cmake --preset default -DDV_BUILD_TESTS=ON
cmake --build --preset default
ctest --preset default
