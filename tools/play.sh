#!/usr/bin/env bash
# Builds the player in the project if needed, then plays the show in the folder
# this was called from, so that screenshots and recordings land there; arguments
# go to the player.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
(
    cd "$project"
    tools/deps.sh play
    cmake --preset default -DDV_BUILD_TESTS=OFF >/dev/null
    cmake --build --preset default --target dangavilkiai >/dev/null
)
exec "$project/build/default/dangavilkiai" "$@"
