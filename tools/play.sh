#!/usr/bin/env bash
# Builds the player in the project if needed, then plays the show in the folder
# this was called from, so that screenshots and recordings land there; arguments
# go to the player.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
(
    cd "$project"
    tools/deps.sh play
    log=build/play-build.log
    mkdir -p build
    cmake --preset default -DDV_BUILD_TESTS=OFF >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
    player=build/default/dangavilkiai
    if [ ! -x "$player" ] || [ -n "$(find src cmake CMakeLists.txt CMakePresets.json -newer "$player" -print -quit)" ]; then
        echo "Building the player in $project/build/default (a minute or so the first time)..." >&2
    fi
    cmake --build --preset default --target dangavilkiai >>"$log" 2>&1 ||
        { tail -n 40 "$log" >&2; echo "The build failed; its whole output is in $project/$log" >&2; exit 1; }
)
exec "$project/build/default/dangavilkiai" "$@"
