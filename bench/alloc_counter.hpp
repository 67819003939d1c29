#pragma once

// Every heap allocation of the benchmark process is counted (alloc_counter.cpp replaces the global
// operator new once for the whole binary): a benchmark reads the count around its hot loop to show
// that a steady state allocates nothing.
#include <benchmark/benchmark.h>

#include <algorithm>

namespace varlen_bench {

unsigned long long allocations();

// Allocations of the timed loop, per iteration, as the counter "allocs_per_iter".
class AllocationsPerIteration {
 public:
  explicit AllocationsPerIteration(benchmark::State& state) : state_(state), before_(allocations()) {}
  ~AllocationsPerIteration() {
    const auto made = static_cast<double>(allocations() - before_);
    state_.counters["allocs_per_iter"] =
        made / static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
  }

 private:
  benchmark::State& state_;
  unsigned long long before_;
};

}  // namespace varlen_bench
