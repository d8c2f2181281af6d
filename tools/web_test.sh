#!/usr/bin/env bash
# Builds the web page (and the native player, whose frames the page is compared
# with) and runs the browser tests in Debian's chromium. Prints 'N passed, N failed'.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh web
cmake --preset web -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build --preset web
cmake --preset default >/dev/null
cmake --build --preset default --target dangavilkiai -j4
# playwright-core only: it never downloads a browser; the tests use /usr/bin/chromium.
if ! (cd web && npm ls --silent >/dev/null 2>&1); then
    (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi
# The page's work per frame and per second, printed (bench/web_figures.mjs has the rest).
if [ $# -eq 0 ]; then node bench/web_figures.mjs --brief; fi
node web/tests/run.mjs "$@"
