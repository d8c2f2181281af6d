#!/usr/bin/env bash
# Installs the Debian packages a task needs, if any are missing.
#   tools/deps.sh play   the build of the player
#   tools/deps.sh package  the build and its Debian package (dpkg-shlibdeps)
#   tools/deps.sh test   the build plus everything the tests use
#   tools/deps.sh web    the same as test (the browser tests use the native player)
# As root it runs apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

play_packages=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libx11-dev libpng-dev libgif-dev
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
)
# Everything the tests use, the web page's build and its browser tests included
# (they compare the page's frames with the native player's). npm comes with some
# builds of nodejs; Debian's own npm only when it is missing. The Debian package's
# stage builds the .deb (dpkg-dev's dpkg-shlibdeps) and checks it and its files.
test_packages=(
    "${play_packages[@]}"
    libgtest-dev libbenchmark-dev
    xvfb xdotool imagemagick ffmpeg xscreensaver
    clang libclang-rt-14-dev
    emscripten node-terser chromium nodejs
    bash-completion dpkg-dev lintian appstream desktop-file-utils
)
command -v npm >/dev/null 2>&1 || test_packages+=(npm)

case "${1:-}" in
    play) wanted=("${play_packages[@]}") ;;
    package) wanted=("${play_packages[@]}" dpkg-dev) ;;
    test) wanted=("${test_packages[@]}") ;;
    web) wanted=("${test_packages[@]}") ;;
    *) echo "usage: tools/deps.sh play|package|test|web" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Some Debian packages are missing. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
# apt's and dpkg's own output goes to a log, shown only when they fail.
log="$(cd "$(dirname "$0")/.." && pwd)/build/apt.log"
mkdir -p "$(dirname "$log")"
echo "Installing ${#missing[@]} Debian packages: ${missing[*]} (apt's output in $log)" >&2
if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "Installing the packages failed; apt's whole output is in $log" >&2
    exit 1
fi
