#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "torvu-core/pool/pool.hpp"

namespace {

using torvu::Handle;
using torvu::Pool;

struct Particle {
  float x = 0, y = 0, z = 0;
  float speed = 1;
};

constexpr int kRecords = 100'000;

Pool<Particle> make_pool() {
  Pool<Particle> pool;
  for (int i = 0; i < kRecords; ++i) pool.spawn(Particle{float(i), 0, 0, 1});
  return pool;
}

// Frees every other object and spawns them again: the free stack, generation bumps and lookups.
void BM_PoolSpawnFreeChurn(benchmark::State& state) {
  Pool<Particle> pool = make_pool();
  std::vector<Handle<Particle>> handles;
  for (auto [handle, particle] : pool.iter_with_handles()) handles.push_back(handle);
  for (auto _ : state) {
    for (torvu::usize i = 0; i < handles.size(); i += 2) benchmark::DoNotOptimize(pool.free(handles[i]));
    for (torvu::usize i = 0; i < handles.size(); i += 2) handles[i] = pool.spawn(Particle{});
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PoolSpawnFreeChurn);

// Walks 100 000 records of which a quarter are vacant.
void BM_PoolIterate(benchmark::State& state) {
  Pool<Particle> pool = make_pool();
  for (torvu::u32 i = 0; i < kRecords; i += 4) pool.free(Handle<Particle>(i, 1));
  for (auto _ : state) {
    float sum = 0;
    for (const Particle& p : std::as_const(pool)) sum += p.x * p.speed;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PoolIterate);

void BM_PoolBorrowByHandle(benchmark::State& state) {
  Pool<Particle> pool = make_pool();
  std::vector<Handle<Particle>> handles;
  for (auto [handle, particle] : pool.iter_with_handles()) handles.push_back(handle);
  for (auto _ : state) {
    float sum = 0;
    for (const Handle<Particle> h : handles) sum += pool.borrow(h).x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PoolBorrowByHandle);

}  // namespace
