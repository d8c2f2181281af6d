#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: the optimised build's
# suite, the same suite and the reference run under AddressSanitizer and
# UndefinedBehaviorSanitizer, a minute of fuzzing, and the web page in a real
# browser. A compiler warning fails the build.
#
# Prints one line a stage and a summary; each stage's whole output is in
# build/test-logs/, and a failing stage's last lines are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

optimised() {
    cmake --preset default -DDV_BUILD_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    cmake --build --preset default
    ctest --preset default
}
sanitized() {
    cmake --preset asan
    cmake --build --preset asan
    ctest --preset asan
}
reference_run() {
    build/asan/dangavilkiai --headless --quiet --seed 42
    echo "reference run: exit 0"
}

# What a stage's log says in brief, for its line.
brief() {
    local log=$1
    grep -ohE "[0-9]+ tests failed out of [0-9]+|^fuzz [a-z]+: [0-9]+ inputs|[0-9]+ passed, [0-9]+ failed|^built .*\.deb" "$log" |
        sed -E 's/^0 tests failed out of ([0-9]+)/\1 tests/; s/^fuzz ([a-z]+): ([0-9]+) inputs/\1: \2 inputs/; s/^built (build\/package\/)?//' |
        paste -sd, - | sed 's/,/, /g' || true
}

number=0
began=$SECONDS
# stage NAME COMMAND...: runs the command with its output in a log of its own.
# (In the background and waited for, so that `set -e` holds inside it.)
stage() {
    local name=$1
    shift
    number=$((number + 1))
    local log
    log=$logs/$(printf '%d' "$number")-$(tr ' ' '-' <<<"${name%% (*}").log
    local start=$SECONDS status=0
    printf '%-58s ' "$name"
    "$@" >"$log" 2>&1 &
    wait $! || status=$?
    local took=$((SECONDS - start)) detail
    if [ "$status" -ne 0 ]; then
        printf 'FAILED (status %d, %d s)\n\n' "$status" "$took"
        tail -n 60 "$log"
        printf '\ntest: stage %d, %s, failed; its whole output is in %s\n' "$number" "$name" "$log"
        exit 1
    fi
    detail=$(brief "$log")
    printf 'ok  %4d s%s\n' "$took" "${detail:+  ($detail)}"
}

stage "installing what the tests need" tools/deps.sh test
stage "optimised build and tests" optimised
stage "sanitizer build and tests" sanitized
stage "the reference run under the sanitizers" reference_run
stage "fuzzing for 60 seconds" tools/fuzz.sh 60
stage "the web page in headless Chromium" tools/web_test.sh
stage "the Debian package (build, lintian, install, run, remove)" dist/check_package.sh
total=$((SECONDS - began))
printf 'all %d stages passed in %d min %02d s; their output is in %s/\n' "$number" $((total / 60)) $((total % 60)) "$logs"
