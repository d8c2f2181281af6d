#!/usr/bin/env bash
# Builds the player if needed and plays the show; arguments go to the player.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh play
cmake --preset default -DDV_BUILD_TESTS=OFF >/dev/null
cmake --build --preset default --target dangavilkiai >/dev/null
exec build/default/dangavilkiai "$@"
