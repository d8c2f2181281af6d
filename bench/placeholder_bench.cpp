// Placeholder until the first benchmarks land.
#include <benchmark/benchmark.h>
