#pragma once

// Shared by the benchmark programs. Each figure is registered under the name
// "<step>/<size>/<what>": <what> is "ours" for the program's own code and
// names the floor otherwise (the least that the same work can cost), so that
// scripts/bench.sh can print every figure beside its floors with the ratio.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

// The sizes to measure; under BENCH_SMOKE (the test command's smoke run)
// only the smallest, so that every benchmark is run once, quickly.
std::vector<int> Sizes(std::initializer_list<int> sizes);

// Registers one figure "<step>/<size>/<what>" that runs body(state, size).
benchmark::internal::Benchmark* Register(const std::string& step, int size, const std::string& what,
                                         std::function<void(benchmark::State&, int)> body);

}  // namespace bench
