/*
 * Turns a list of sizes into the ones to run and registers each figure under its joined name,
 * timed in milliseconds of wall-clock time, so time spent waiting on other threads or processes
 * counts.
 */
#include "bench_support.h"

#include <QtGlobal>

namespace bench {

std::vector<int> Sizes(std::initializer_list<int> sizes)
{
    std::vector<int> all(sizes);
    if (qEnvironmentVariableIsSet("BENCH_SMOKE") && !all.empty()) all.resize(1);
    return all;
}

benchmark::internal::Benchmark* Register(const std::string& step, int size, const std::string& what,
                                         std::function<void(benchmark::State&, int)> body)
{
    const std::string name = step + "/" + std::to_string(size) + "/" + what;
    // The lambda copies body and size, so each registered figure keeps its own after Register
    // returns.
    return benchmark::RegisterBenchmark(name.c_str(), [body, size](benchmark::State& state) { body(state, size); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace bench
