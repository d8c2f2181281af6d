#!/usr/bin/env bash
# Builds the Debian package (dist/package.sh), checks it with lintian (errors fail) and its desktop entry and AppStream metainfo with
# their validators, installs it with apt-get, runs the installed player, and
# removes the package again. Installing needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(dist/package.sh)
echo "built $deb ($(stat -c %s "$deb") bytes)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
lintian --fail-on error "$deb"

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
version=$(/usr/bin/dangavilkiai --version)
[ "$version" = "dangavilkiai $(dpkg-deb -f "$deb" Version)" ] || { echo "--version says '$version'" >&2; exit 1; }
echo "$version"
tmp=$(mktemp -d)
(cd "$tmp" && /usr/bin/dangavilkiai --headless --quiet --keys 1:space,2:space,3:space \
    --screenshot "5:$tmp/x.png" --record "$tmp/x.mkv")
[ -s "$tmp/x.png" ] || { echo "the installed player wrote no screenshot" >&2; exit 1; }
[ -s "$tmp/x.mkv" ] || { echo "the installed player wrote no video" >&2; exit 1; }
rm -rf "$tmp"
echo "the installed player ran headless and saved its screenshot and a video (through its video module)"
