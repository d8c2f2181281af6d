#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: the optimised build's
# suite, the same suite and the reference run under AddressSanitizer and
# UndefinedBehaviorSanitizer, a minute of fuzzing the platform, and the web page
# in a real browser.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test

stage() { printf '\n==== %s\n' "$*"; }

stage "optimised build and tests"
cmake --preset default -DDV_BUILD_TESTS=ON >/dev/null
cmake --build --preset default
ctest --preset default

stage "sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
stage "the reference run under the sanitizers"
build/asan/dangavilkiai --headless --quiet --seed 42
echo "reference run: exit 0"

stage "fuzzing the platform for 60 seconds"
tools/fuzz.sh 60

stage "the web page in headless Chromium"
tools/web_test.sh

stage "the Debian package: build, lintian, install, run the installed player, remove"
dist/check_package.sh
