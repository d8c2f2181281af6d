#!/usr/bin/env bash
# Builds the replay-script fuzz target (clang, libFuzzer, ASan + UBSan) and runs
# it for the given number of seconds (default 60), starting from the seed corpus.
#   tools/fuzz.sh 3600     an hour; new inputs it finds are kept in build/fuzz/corpus
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target replay_fuzzer
mkdir -p build/fuzz/corpus
log=build/fuzz/last-run.log
status=0
build/fuzz/replay_fuzzer -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=4096 -dict=tests/fuzz/replay.dict -print_final_stats=1 \
    build/fuzz/corpus tests/fuzz/corpus >"$log" 2>&1 || status=$?
grep -E "INITED|DONE|^stat::(number_of_executed_units|average_exec_per_sec)|ERROR|SUMMARY|Test unit written" "$log" || true
if [ "$status" -ne 0 ]; then
    echo "fuzz: the target failed (status $status); the whole log is in $log" >&2
    tail -n 40 "$log" >&2
fi
exit "$status"
