#!/usr/bin/env bash
# Measures the window host under Xvfb:
#   - start to first frame: from launching the player to its first picture handed
#     to the display (SDL_UpdateWindowSurface[Rects]), over several starts;
#   - CPU: the player's own CPU time (user + system, all threads) over 20 s of the
#     saucer scene at --scale 2, as a share of one core;
#   - key latency: from the X server's key press (XTEST, via xdotool) to the host
#     taking the key from SDL's queue and handing it to the machine, with Pause and
#     another key in turns so that the show holds instead of moving on;
#   - the fits: the same CPU figure full screen on a 1920 x 1080 screen, the sharp
#     fit (1440 x 1080) against --fit integer (1280 x 960), in turns over
#     DV_BENCH_RUNS runs each (default 3).
# A small LD_PRELOAD shim stamps the first picture and each key-down event.
#   bench/window_cpu.sh [path/to/dangavilkiai]   (default build/default/dangavilkiai)
set -euo pipefail
cd "$(dirname "$0")/.."
player=$(realpath "${1:-build/default/dangavilkiai}")
seconds=${DV_BENCH_SECONDS:-20}
runs=${DV_BENCH_RUNS:-3}
for tool in Xvfb xdotool cc; do
    command -v "$tool" >/dev/null || { echo "window_cpu.sh: $tool is needed (tools/deps.sh test)" >&2; exit 1; }
done
[ -x "$player" ] || { echo "window_cpu.sh: no player at $player; build it first" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
player_pid=
cleanup() {
    [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/stamp.c" <<'SHIM'
#define _GNU_SOURCE
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>
/* SDL comes with the window module, which the player opens with its own
   namespace: its functions are looked up in SDL's library itself. */
static void* sdl(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (library) found = dlsym(library, name);
    }
    return found;
}
static long long now_ns(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}
static void first_frame(void) {
    static int done = 0;
    if (!done) fprintf(stderr, "stamp first-frame %lld\n", now_ns(CLOCK_REALTIME));
    done = 1;
}
int SDL_UpdateWindowSurfaceRects(SDL_Window* w, const SDL_Rect* r, int n) {
    static int (*real)(SDL_Window*, const SDL_Rect*, int);
    if (!real) real = sdl("SDL_UpdateWindowSurfaceRects");
    first_frame();
    return real(w, r, n);
}
int SDL_UpdateWindowSurface(SDL_Window* w) {
    static int (*real)(SDL_Window*);
    if (!real) real = sdl("SDL_UpdateWindowSurface");
    first_frame();
    return real(w);
}
/* Each key press carries the X server's time (milliseconds of CLOCK_MONOTONIC in
   Xvfb); the key-down event that SDL makes of it is stamped when the host takes
   it, which it hands to the machine at once. */
int SDL_PollEvent(SDL_Event* e) {
    static int (*real)(SDL_Event*);
    static uint32_t pressed_ms = 0;
    if (!real) {
        real = sdl("SDL_PollEvent");
        ((Uint8(*)(Uint32, int))sdl("SDL_EventState"))(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    int got = real(e);
    if (got && e && e->type == SDL_SYSWMEVENT && e->syswm.msg->subsystem == SDL_SYSWM_X11 &&
        e->syswm.msg->msg.x11.event.type == KeyPress) {
        pressed_ms = (uint32_t)e->syswm.msg->msg.x11.event.xkey.time;
    }
    if (got && e && e->type == SDL_KEYDOWN && !e->key.repeat) {
        uint32_t taken_ms = (uint32_t)(now_ns(CLOCK_MONOTONIC) / 1000000);
        fprintf(stderr, "stamp key %u\n", (unsigned)(taken_ms - pressed_ms));
    }
    return got;
}
SHIM
# shellcheck disable=SC2046
cc -O2 -shared -fPIC $(pkg-config --cflags sdl2) "$work/stamp.c" -o "$work/stamp.so" -ldl

start_xvfb() {  # start_xvfb WIDTHxHEIGHT
    local display_number=90
    while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
        display_number=$((display_number + 1))
    done
    Xvfb ":$display_number" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$display_number"
    for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done
}
stop_xvfb() {
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}
start_xvfb 1600x1200

now_ns() { date +%s%N; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
start_player() {  # start_player LOG ARGS...
    local log=$1
    shift
    LD_PRELOAD="$work/stamp.so" "$player" "$@" 2>"$log" &
    player_pid=$!
}
stop_player() {
    kill -TERM "$player_pid" 2>/dev/null || true
    wait "$player_pid" 2>/dev/null || true
    player_pid=
}
window_of_player() {
    for _ in $(seq 200); do
        xdotool search --sync --onlyvisible --name '^dangavilkiai' 2>/dev/null | head -1 && return
        sleep 0.02
    done
}

echo "start to first frame (ms), 5 starts at --scale 2:"
startups=()
for run in 1 2 3 4 5; do
    launched=$(now_ns)
    start_player "$work/start$run.log" --scale 2
    for _ in $(seq 200); do grep -q "stamp first-frame" "$work/start$run.log" && break; sleep 0.01; done
    shown=$(awk '/stamp first-frame/ {print $3; exit}' "$work/start$run.log")
    stop_player
    if [ -z "$shown" ]; then echo "  run $run: no frame within 2 s" >&2; continue; fi
    startups+=($(( (shown - launched) / 1000000 )))
done
echo "  ${startups[*]}"

ticks_per_second=$(getconf CLK_TCK)
# saucer_cpu LABEL LOG ARGS...: starts the player, moves on to the saucer scene
# and says the player's CPU over the next $seconds s after LABEL; the player
# stays running.
saucer_cpu() {
    local label=$1 log=$2
    shift 2
    start_player "$log" "$@"
    window=$(window_of_player)
    sleep 1.5
    xdotool key --window "$window" space   # ends the night scene
    sleep 2
    if ! kill -0 "$player_pid" 2>/dev/null; then
        echo "  the show ended before the saucer scene (are the scenes built?)" >&2
        exit 1
    fi
    local before after
    before=$(cpu_ticks "$player_pid")
    sleep "$seconds"
    after=$(cpu_ticks "$player_pid")
    awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" -v label="$label" \
        'BEGIN { printf "%s%.2f %% of one core (%.2f s of CPU time)\n", label, 100 * t / hz / s, t / hz }'
}

echo "CPU over ${seconds} s of the saucer scene at --scale 2:"
saucer_cpu "  " "$work/cpu.log" --scale 2

echo "key latency (ms), Pause and x in turns, from the X server's key press to the host:"
# XTEST keys (no --window) go to the window under the pointer and carry the server's time.
xdotool mousemove --window "$window" 100 100
latencies=()
for press in $(seq 20); do
    key=Pause
    [ $((press % 2)) -eq 0 ] && key=x
    seen=$(grep -c "stamp key" "$work/cpu.log" || true)
    xdotool key "$key"
    for _ in $(seq 100); do
        [ "$(grep -c "stamp key" "$work/cpu.log" || true)" -gt "$seen" ] && break
        sleep 0.005
    done
    latency=$(grep "stamp key" "$work/cpu.log" | sed -n "$((seen + 1))p" | awk '{print $3}')
    [ -n "$latency" ] && latencies+=("$latency")
    sleep 0.13
done
echo "  ${latencies[*]}"
printf '%s\n' "${latencies[@]}" | sort -n | awk '{ v[NR] = $1; s += $1 } END { if (NR) printf "  mean %.1f, max %d over %d presses\n", s / NR, v[NR], NR }'
stop_player

echo "CPU over ${seconds} s of the saucer scene full screen on 1920 x 1080, $runs runs each:"
stop_xvfb
start_xvfb 1920x1080
for run in $(seq "$runs"); do
    saucer_cpu "  sharp (1440 x 1080):         " "$work/sharp$run.log" --fullscreen
    stop_player
    saucer_cpu "  --fit integer (1280 x 960):  " "$work/integer$run.log" --fullscreen --fit integer
    stop_player
done
