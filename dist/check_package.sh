#!/usr/bin/env bash
# Builds the Debian package (dist/package.sh), checks it with lintian (a warning fails) and its desktop entry and AppStream metainfo with
# their validators, installs it with apt-get, runs the installed player (headless,
# and in a window under Xvfb when Xvfb and xdotool are installed), and removes
# the package again. Installing needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(dist/package.sh)
echo "built $deb ($(stat -c %s "$deb") bytes)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
lintian --fail-on warning "$deb"

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped installing the package: that needs root"
    exit 0
fi
if dpkg-query -W -f='${Status}' dangavilkiai 2>/dev/null | grep -q "install ok installed"; then
    echo "skipped installing the package: a dangavilkiai package is installed already" >&2
    exit 0
fi
trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq dangavilkiai >/dev/null' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null

appstreamcli validate --no-net /usr/share/metainfo/*.dangavilkiai.metainfo.xml
desktop-file-validate /usr/share/applications/dangavilkiai.desktop
desktop-file-validate /usr/share/applications/screensavers/dangavilkiai.desktop
[ -x /usr/libexec/xscreensaver/dangavilkiai ] && [ -s /usr/share/xscreensaver/config/dangavilkiai.xml ] ||
    { echo "the screen saver's program or settings are not where the daemon looks" >&2; exit 1; }
version=$(/usr/bin/dangavilkiai --version | head -1)
[ "$version" = "dangavilkiai $(dpkg-deb -f "$deb" Version)" ] || { echo "--version's first line is '$version'" >&2; exit 1; }
echo "$version"
tmp=$(mktemp -d)
(cd "$tmp" && /usr/bin/dangavilkiai --headless --quiet --keys 1:space,2:space,3:space \
    --screenshot "5:$tmp/x.png" --record "$tmp/x.mkv")
[ -s "$tmp/x.png" ] || { echo "the installed player wrote no screenshot" >&2; exit 1; }
[ -s "$tmp/x.mkv" ] || { echo "the installed player wrote no video" >&2; exit 1; }
rm -rf "$tmp"
echo "the installed player ran headless and saved its screenshot and a video (through its video module)"

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "skipped the installed player's window: that needs xvfb-run and xdotool (tools/deps.sh test)"
    exit 0
fi
# The window, through the installed window module: Ctrl+F5 saves the picture,
# Ctrl+F9 ends the run with status 0.
tmp=$(mktemp -d)
(cd "$tmp" && SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    timeout 20 /usr/bin/dangavilkiai --scale 1 2>stderr.txt &
    player=$!
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --pid "$player" --name "^dangavilkiai" 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { cat stderr.txt >&2; echo "the installed player opened no window" >&2; exit 1; }
    sleep 1
    xdotool key --window "$window" ctrl+F5
    sleep 0.5
    xdotool keydown --window "$window" ctrl+F9
    xdotool keyup ctrl+F9
    wait "$player" || { cat stderr.txt >&2; echo "the installed player ended its window with status $?" >&2; exit 1; }')
[ -s "$tmp/dangavilkiai-0001.png" ] || { echo "the installed player saved no screenshot from its window" >&2; exit 1; }
size=$(identify -format "%wx%h" "$tmp/dangavilkiai-0001.png" 2>/dev/null || true)
echo "the installed player opened its window (through its window module) and saved a screenshot${size:+ of $size}"
rm -rf "$tmp"
