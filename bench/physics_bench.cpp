// 3D physics queries on the road of every tick: bullet traces and the player's movement sweeps,
// against a map of a few hundred boxes and ramps made of triangle-mesh colliders.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include <glm/geometric.hpp>

#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/physics/native_world.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace physics_bench {

using namespace torvu;
using physics::NativeShape;
using physics::TriMeshData;

constexpr int kCells = 20;       // the map is kCells × kCells cells of 4 m
constexpr f32 kCellSize = 4.0f;  // centred on the origin
constexpr f32 kHalfMap = 0.5f * kCells * kCellSize;

void add_box(TriMeshData& mesh, glm::vec3 low, glm::vec3 high) {
  const u32 base = static_cast<u32>(mesh.vertices.size());
  for (int i = 0; i < 8; ++i)
    mesh.vertices.push_back({(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z});
  const std::array<std::array<u32, 3>, 12> faces = {{{0, 2, 1},
                                                     {1, 2, 3},
                                                     {4, 5, 6},
                                                     {5, 7, 6},
                                                     {0, 1, 4},
                                                     {1, 5, 4},
                                                     {2, 6, 3},
                                                     {3, 6, 7},
                                                     {0, 4, 2},
                                                     {2, 4, 6},
                                                     {1, 3, 5},
                                                     {3, 7, 5}}};
  for (const auto& f : faces) mesh.triangles.push_back({base + f[0], base + f[1], base + f[2]});
}

// Rising along +X from low.y to high.y.
void add_ramp(TriMeshData& mesh, glm::vec3 low, glm::vec3 high) {
  const u32 base = static_cast<u32>(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), {{low.x, low.y, low.z},
                                             {high.x, low.y, low.z},
                                             {high.x, high.y, low.z},
                                             {low.x, low.y, high.z},
                                             {high.x, low.y, high.z},
                                             {high.x, high.y, high.z}});
  const std::array<std::array<u32, 3>, 8> faces = {
      {{0, 2, 1}, {3, 4, 5}, {0, 3, 5}, {0, 5, 2}, {1, 2, 5}, {1, 5, 4}, {0, 1, 4}, {0, 4, 3}}};
  for (const auto& f : faces) mesh.triangles.push_back({base + f[0], base + f[1], base + f[2]});
}

// One static map body: a floor, and in every cell a box of varying height or a ramp, each its own
// triangle-mesh collider, as the map loader makes them from the map's mesh nodes.
struct Map {
  Graph graph;
  NativeHandle last_piece;

  Map() {
    physics::NativeWorld& world = *graph.physics.native();
    physics::BodyDesc body;
    body.body_type = RigidBodyType::Static;
    const NativeHandle map = world.insert_body(body);
    const auto add = [&](TriMeshData mesh) {
      physics::ColliderDesc collider;
      collider.shape = *NativeShape::trimesh(std::move(mesh));
      last_piece = world.insert_collider(collider, map);
    };
    TriMeshData floor;
    add_box(floor, {-kHalfMap, -1, -kHalfMap}, {kHalfMap, 0, kHalfMap});
    add(std::move(floor));
    for (int i = 0; i < kCells; ++i)
      for (int j = 0; j < kCells; ++j) {
        const glm::vec3 corner{-kHalfMap + kCellSize * static_cast<f32>(i), 0.0f,
                               -kHalfMap + kCellSize * static_cast<f32>(j)};
        TriMeshData piece;
        if ((i + j) % 2 == 0) {
          const f32 height = 0.3f + 0.3f * static_cast<f32>((i * 7 + j * 3) % 10);
          add_box(piece, corner + glm::vec3(1, 0, 1), corner + glm::vec3(3, height, 3));
        } else {
          add_ramp(piece, corner + glm::vec3(0.5f, 0, 1), corner + glm::vec3(3.5f, 1.5f, 3));
        }
        add(std::move(piece));
      }
    world.step(glm::vec3(0, -9.81f, 0), IntegrationParameters{});
  }
};

Map& the_map() {
  static Map map;
  return map;
}

glm::vec3 random_in_map(std::mt19937& random, f32 low_y, f32 high_y) {
  std::uniform_real_distribution<f32> across(-kHalfMap + 1.0f, kHalfMap - 1.0f);
  std::uniform_real_distribution<f32> up(low_y, high_y);
  const f32 x = across(random);
  const f32 y = up(random);
  return {x, y, across(random)};
}

glm::vec3 random_direction(std::mt19937& random, f32 vertical) {
  std::uniform_real_distribution<f32> any(-1.0f, 1.0f);
  const f32 x = any(random);
  const f32 y = vertical * any(random);
  glm::vec3 d{x, y, any(random)};
  return glm::length(d) > 1e-3f ? glm::normalize(d) : glm::vec3(1, 0, 0);
}

// Shots from eye height in every direction, as far as a weapon reaches.
void BM_RayCasts100k(benchmark::State& state) {
  Map& map = the_map();
  std::mt19937 random(7);
  std::vector<RayCastOptions> rays(100'000);
  for (RayCastOptions& ray : rays) {
    ray.ray_origin = random_in_map(random, 1.0f, 2.5f);
    ray.ray_direction = random_direction(random, 0.5f);
    ray.max_len = 60.0f;
    ray.sort_results = true;
  }
  std::vector<Intersection> hits;
  usize found = 0;
  for (auto _ : state) {
    for (const RayCastOptions& ray : rays) {
      map.graph.physics.cast_ray(ray, hits);
      found += hits.size();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(rays.size()));
}
BENCHMARK(BM_RayCasts100k)->Unit(benchmark::kMillisecond);

// One collider of the map changes (put back where it was), then a shot: the body refreshes and the
// first ray makes the body's tree of its colliders again.
void BM_RayAfterMapChange(benchmark::State& state) {
  Map& map = the_map();
  physics::NativeWorld& world = *map.graph.physics.native();
  const Isometry place = world.collider(map.last_piece)->position_wrt_parent;
  RayCastOptions ray;
  ray.ray_origin = {0.5f, 1.5f, 0.5f};
  ray.ray_direction = {1.0f, 0.0f, 0.3f};
  ray.max_len = 60.0f;
  ray.sort_results = true;
  std::vector<Intersection> hits;
  for (auto _ : state) {
    world.set_collider_position(map.last_piece, place);
    map.graph.physics.cast_ray(ray, hits);
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_RayAfterMapChange)->Unit(benchmark::kMicrosecond);

// The player's horizontal sweeps: a standing cylinder moved by up to two metres.
void BM_CylinderSweeps10k(benchmark::State& state) {
  Map& map = the_map();
  const physics::SharedShape player = *NativeShape::cylinder(0.9f, 0.35f);
  std::mt19937 random(11);
  std::uniform_real_distribution<f32> distance(0.25f, 2.0f);
  struct Sweep {
    Isometry start;
    glm::vec3 motion;
  };
  std::vector<Sweep> sweeps(10'000);
  for (Sweep& sweep : sweeps) {
    sweep.start.translation = random_in_map(random, 0.95f, 2.5f);
    sweep.motion = random_direction(random, 0.0f) * distance(random);
  }
  usize hit_count = 0;
  for (auto _ : state) {
    for (const Sweep& sweep : sweeps)
      hit_count +=
          map.graph.physics
              .cast_shape(map.graph, *player, sweep.start, sweep.motion, 1.0f, true, ShapeCastFilter{})
              .has_value();
    benchmark::DoNotOptimize(hit_count);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(sweeps.size()));
}
BENCHMARK(BM_CylinderSweeps10k)->Unit(benchmark::kMillisecond);

}  // namespace physics_bench
