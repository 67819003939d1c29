#include <benchmark/benchmark.h>

#include <vector>

#include "torvu-impl/scene/transform.hpp"

namespace {

using namespace torvu;

// Transforms as imported hierarchies give them: every term in use, rotations not unit length.
std::vector<Transform> make_transforms(usize count) {
  std::vector<Transform> out;
  out.reserve(count);
  for (usize i = 0; i < count; ++i) {
    const f32 f = static_cast<f32>(i % 97) * 0.01f;
    out.push_back(TransformBuilder()
                      .with_local_position({f, 2.0f * f, -f})
                      .with_local_rotation(glm::quat(0.9f, 0.1f + f, -0.3f, 0.2f))
                      .with_pre_rotation(glm::quat(0.8f, 0.2f, 0.1f, -f))
                      .with_post_rotation(glm::quat(0.7f, f, 0.3f, 0.1f))
                      .with_rotation_pivot({1.0f, f, 0.0f})
                      .with_scaling_pivot({0.0f, 1.0f, f})
                      .with_local_scale({1.0f + f, 1.0f, 2.0f})
                      .build());
  }
  return out;
}

// What the per-step graph update pays for each node that moved: one setter and one recomputation.
void BM_TransformMatrixRecompute(benchmark::State& state) {
  std::vector<Transform> transforms = make_transforms(static_cast<usize>(state.range(0)));
  f32 x = 0.0f;
  for (auto _ : state) {
    x += 0.001f;
    for (Transform& t : transforms) {
      t.set_position({x, 0.0f, 0.0f});
      benchmark::DoNotOptimize(t.matrix());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransformMatrixRecompute)->Arg(10000);

// Nodes that did not move: the cached matrix is copied out.
void BM_TransformMatrixCached(benchmark::State& state) {
  std::vector<Transform> transforms = make_transforms(static_cast<usize>(state.range(0)));
  for (const Transform& t : transforms) (void)t.matrix();
  for (auto _ : state) {
    for (const Transform& t : transforms) benchmark::DoNotOptimize(t.matrix());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransformMatrixCached)->Arg(10000);

}  // namespace
