#pragma once

// Every heap allocation of the benchmark process is counted (alloc_counter.cpp replaces the global
// operator new once for the whole binary): a benchmark reads the count around its hot loop to show
// that a steady state allocates nothing.
namespace varlen_bench {

unsigned long long allocations();

}  // namespace varlen_bench
