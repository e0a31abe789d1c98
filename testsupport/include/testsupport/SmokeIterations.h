// The iterations of a benchmark that runs a fixed count of them: that count,
// or one in a smoke run (bench/smoke.sh sets TRV_BENCH_SMOKE), which only
// shows that the benchmark still runs.
#ifndef TESTSUPPORT_SMOKEITERATIONS_H
#define TESTSUPPORT_SMOKEITERATIONS_H

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace testsupport {

inline benchmark::IterationCount SmokeIterations(benchmark::IterationCount iterations)
{
    return std::getenv("TRV_BENCH_SMOKE") != nullptr ? 1 : iterations;
}

}  // namespace testsupport

#endif
