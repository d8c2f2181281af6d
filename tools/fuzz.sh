#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs them side by
# side for the given number of seconds each (default 60), each from its seed
# corpus: replay scripts on the platform, session files (each one the player reads
# must save to the same bytes twice), and config files read as options.
#   tools/fuzz.sh 3600           an hour; new inputs found are kept in build/fuzz/corpus/
#   tools/fuzz.sh 600 session    one target
# Prints one line a target; a failing target's log is shown, and each is kept in
# build/fuzz/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(replay session config)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/%/_fuzzer}" >build/fuzz-build.log 2>&1 ||
    { tail -n 40 build/fuzz-build.log >&2; exit 1; }

pids=()
for target in "${targets[@]}"; do
    mkdir -p "build/fuzz/corpus/$target"
    build/fuzz/"${target}"_fuzzer -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="build/fuzz/$target-" -dict="tests/fuzz/$target.dict" -print_final_stats=1 \
        "build/fuzz/corpus/$target" "tests/fuzz/corpus/$target" >"build/fuzz/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    log=build/fuzz/$target.log
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: ${runs:-?} inputs in ${seconds} s, no fault"
    else
        status=1
        echo "fuzz $target: FAILED; the whole log is in $log" >&2
        grep -E "ERROR|SUMMARY|Test unit written|deadly signal" "$log" >&2 || true
        tail -n 40 "$log" >&2
    fi
done
exit "$status"
