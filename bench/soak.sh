#!/usr/bin/env bash
# Soak runs on the virtual clock (not unit tests):
#   saucer    the saucer scene for 24 hours of virtual time
#   midnight  the night scene for ten minutes across midnight
# Each reports the player's resident memory early and at the end (it must stay
# flat) and checks that the show still answers a key at the end: the key ends the
# scene, the show plays on to its end and exits 0, and a screenshot taken after
# the key shows the next scene rather than the soaked one.
#   bench/soak.sh [saucer|midnight|all] [PLAYER]
set -euo pipefail
cd "$(dirname "$0")/.."
which="${1:-all}"
player="${2:-build/default/dangavilkiai}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# soak NAME START_TIME KEYS SHOT_SECONDS WALKERS_AFTER_THE_KEY(present|absent)
soak() {
    local name="$1" start="$2" keys="$3" shot="$4" want_green="$5"
    local begun early=0 late=0 status=0
    begun=$(date +%s.%N)
    "$player" --headless --quiet --seed 7 --start-time "$start" --keys "$keys" \
        --screenshot "$shot:$work/$name.png" &
    local pid=$!
    # Sampled ten times a second: the first sample after a fifth of a second,
    # when the scene is running, and the last one before the process ends.
    sleep 0.2
    while kill -0 "$pid" 2>/dev/null; do
        local now
        now=$(rss_kb "$pid")
        [ -n "$now" ] && [ "$now" -gt 0 ] || break
        [ "$early" -gt 0 ] || early=$now
        late=$now
        sleep 0.1
    done
    wait "$pid" || status=$?
    local wall
    wall=$(echo "$(date +%s.%N) - $begun" | bc)
    printf -v wall "%.1f" "$wall"
    echo "$name: exit $status, wall ${wall} s, resident memory ${early} kB early, ${late} kB at the end"
    [ "$status" -eq 0 ] || { echo "$name: the player failed" >&2; return 1; }
    [ -s "$work/$name.png" ] || { echo "$name: no screenshot after the last key" >&2; return 1; }
    # The walkers are the only green (attribute 2) on the screen: after the last
    # key the saucer soak must have left them for the finale, and the midnight soak
    # must have reached them.
    local green=absent
    convert "$work/$name.png" -format %c histogram:info:- | grep -qi "#00AA00" && green=present
    if [ "$green" != "$want_green" ]; then
        echo "$name: the show did not answer the last key (walkers $green after it)" >&2
        return 1
    fi
    if [ "$late" -gt $((early + early / 10 + 1024)) ]; then
        echo "$name: resident memory grew from $early kB to $late kB" >&2
        return 1
    fi
}

case "$which" in
    saucer|all) soak saucer 12:00:00 "5:space,86405:space,86430:space" 86410 absent ;;&
    midnight|all) soak midnight 23:55:00 "600:space,630:space,660:space" 605 present ;;
    saucer) ;;
    *) echo "usage: bench/soak.sh [saucer|midnight|all] [PLAYER]" >&2; exit 2 ;;
esac
