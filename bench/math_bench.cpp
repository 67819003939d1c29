/*
 * Times the math library's spatial and sampling code: frustum tests, octree builds and ray
 * queries, rectangle packing and curve evaluation. Each benchmark prepares its input before the
 * timed loop, from a seeded generator or from plain formulas, so the loop holds little but the
 * calls under test. Results go to DoNotOptimize to keep the compiler from removing the work. The
 * loops count items in the unit that matters, such as boxes or triangles, so the reported rates
 * are per item and not per iteration.
 */
#include <benchmark/benchmark.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <cmath>
#include <vector>

#include "torvu-math/curve.hpp"
#include "torvu-math/frustum.hpp"
#include "torvu-math/octree.hpp"
#include "torvu-math/rect_pack.hpp"

namespace {

using namespace torvu;

// A small deterministic generator so that every run measures the same data.
struct MathBenchRandom {
  // Must not be zero: shifts and xors turn zero into zero, and the generator would then return 0
  // for ever.
  u32 state = 0x9e3779b9u;
  f32 next01() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24. The largest
    // result is 16777215 / 16777216, so 1 is never returned.
    return static_cast<f32>(state >> 8) / 16777216.0f;
  }
  f32 range(f32 lo, f32 hi) { return lo + (hi - lo) * next01(); }
};

// The renderer's visibility pass: 10 000 object boxes scattered around a camera.
void BM_FrustumCull10000Boxes(benchmark::State& state) {
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 2, 0), glm::vec3(0, 2, -1), glm::vec3(0, 1, 0));
  const glm::mat4 projection = glm::perspective(glm::radians(75.0f), 16.0f / 9.0f, 0.05f, 300.0f);
  // The product takes world space to clip space, so the planes come out in world space and the
  // boxes can be tested without transforming them.
  const Frustum frustum = *Frustum::from_view_projection_matrix(projection * view);
  MathBenchRandom random;
  std::vector<AxisAlignedBoundingBox> boxes;
  boxes.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    const glm::vec3 c(random.range(-200, 200), random.range(-5, 20), random.range(-200, 200));
    const glm::vec3 half(random.range(0.2f, 3), random.range(0.2f, 3), random.range(0.2f, 3));
    boxes.push_back(AxisAlignedBoundingBox::from_min_max(c - half, c + half));
  }
  for (auto _ : state) {
    usize visible = 0;
    for (const auto& box : boxes) visible += frustum.is_intersects_aabb(box) ? 1 : 0;
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrustumCull10000Boxes);

// A navigation-mesh-sized height field: 128 × 128 quads, two triangles each.
std::vector<OctreeTriangle> math_bench_terrain() {
  std::vector<OctreeTriangle> out;
  const int n = 128;
  auto height = [](f32 x, f32 z) { return 2.0f * std::sin(x * 0.1f) * std::cos(z * 0.13f); };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const f32 x0 = static_cast<f32>(i), x1 = x0 + 1, z0 = static_cast<f32>(j), z1 = z0 + 1;
      const glm::vec3 a(x0, height(x0, z0), z0), b(x1, height(x1, z0), z0);
      const glm::vec3 c(x1, height(x1, z1), z1), d(x0, height(x0, z1), z1);
      // The quad is split along the diagonal from a to c. Neighbouring quads compute their shared
      // corners with the same height function, so the surface has no gaps.
      out.push_back({a, b, c});
      out.push_back({a, c, d});
    }
  }
  return out;
}

void BM_OctreeRayQuery(benchmark::State& state) {
  const auto triangles = math_bench_terrain();
  const Octree tree(triangles);
  MathBenchRandom random;
  std::vector<Ray> rays;
  for (int i = 0; i < 256; ++i) {
    // Heights stay within -2 and 2, so a ray from y = 10 to y = -3 with both ends over the field
    // passes through the whole range of the surface.
    const glm::vec3 from(random.range(0, 128), 10, random.range(0, 128));
    const glm::vec3 to(random.range(0, 128), -3, random.range(0, 128));
    rays.push_back(Ray::from_two_points(from, to));
  }
  std::vector<u32> found;
  usize i = 0;
  for (auto _ : state) {
    // The index wraps around the 256 rays, so call 300 uses ray 44, and the result vector is
    // reused between calls.
    tree.ray_query(rays[i++ % rays.size()], found);
    benchmark::DoNotOptimize(found.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OctreeRayQuery);

void BM_OctreeBuild(benchmark::State& state) {
  const auto triangles = math_bench_terrain();
  for (auto _ : state) {
    const Octree tree(triangles);
    benchmark::DoNotOptimize(tree.nodes().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(triangles.size()));
}
BENCHMARK(BM_OctreeBuild);

// A glyph atlas page: 1 000 glyph-sized requests into a fresh 1024 × 1024 packer.
void BM_RectPack1000(benchmark::State& state) {
  MathBenchRandom random;
  std::vector<std::pair<usize, usize>> sizes;
  for (int i = 0; i < 1000; ++i) {
    sizes.emplace_back(static_cast<usize>(random.range(6, 28)), static_cast<usize>(random.range(10, 32)));
  }
  for (auto _ : state) {
    // A new packer for each iteration, since one that was kept would fill up and later passes
    // would time failed searches.
    RectPacker<usize> packer(1024, 1024);
    usize placed = 0;
    for (const auto& [w, h] : sizes) placed += packer.find_free(w, h).has_value() ? 1 : 0;
    benchmark::DoNotOptimize(placed);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RectPack1000);

// One animation track component per call, at a time that moves like playback.
void BM_CurveSample(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<CurveKey> keys;
  for (int i = 0; i < count; ++i) {
    const auto kind = i % 3 == 0 ? CurveKeyKind::cubic(0.5f, 0.5f)
                                 : (i % 3 == 1 ? CurveKeyKind::linear() : CurveKeyKind::constant());
    keys.push_back({static_cast<f32>(i) * 0.1f, std::sin(static_cast<f32>(i)), kind});
  }
  const Curve curve(keys);
  // One key step past the last key: with 4 keys the last is at 0.3 and the length is 0.4, so a
  // part of each pass samples beyond the end.
  const f32 length = static_cast<f32>(count) * 0.1f;
  f32 t = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.value_at(t));
    t += 0.0173f;
    // Subtracting instead of resetting to 0 keeps the remainder, so successive passes sample
    // different times.
    if (t > length) t -= length;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveSample)->Arg(4)->Arg(64)->Arg(4096);

}  // namespace
