// The client and its embedded server each update a scene of their own on their own thread, at the
// same time: two worlds stepping and casting at once must not disturb each other. Meant to be run
// in the sanitize build as well.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "physics/physics_test_support.hpp"
#include "torvu-impl/physics/cast.hpp"

namespace torvu::concurrent_worlds_test {
namespace {

using namespace physics_testing;
using physics::NativeShape;
using physics::SharedShape;

// What one run saw: every cast's answer and where the falling bodies ended up.
struct Record {
  std::vector<f32> values;
  usize hits = 0;
  friend bool operator==(const Record&, const Record&) = default;
};

struct Shapes {
  SharedShape player = *NativeShape::cylinder(0.9f, 0.35f);
  SharedShape ball = *NativeShape::ball(0.3f);
};

// A trimesh floor with boxes and ramps, and dynamic bodies raining onto it while rays and sweeps
// go through. `sync` is called between steps so that two runs interleave as tightly as possible.
Record run_world(const Shapes& shapes, u32 steps, const std::function<void()>& sync) {
  PhysicsScene s;
  const Handle<Node> map = s.body("Map", glm::vec3(0.0f), RigidBodyType::Static);
  std::vector<Surface> surfaces = {box_surface({-15, -1, -15}, {15, 0, 15})};
  for (int i = 0; i < 6; ++i) {
    const f32 x = -10.0f + 4.0f * static_cast<f32>(i);
    surfaces.push_back(box_surface({x, 0, 4}, {x + 1.5f, 0.5f + 0.3f * static_cast<f32>(i), 6}));
    surfaces.push_back(ramp_surface({x, 0, -6}, {x + 3, 1.0f, -4}));
  }
  const Handle<Node> mesh = s.mesh("MapMesh", std::move(surfaces));
  s.collider(map, ColliderShape::trimesh({GeometrySource{mesh}}), glm::vec3(0.0f), "MapCollider");
  std::vector<Handle<Node>> falling;
  for (int i = 0; i < 12; ++i) {
    const glm::vec3 at{-9.0f + 1.6f * static_cast<f32>(i), 3.0f + 0.5f * static_cast<f32>(i % 3),
                       -5.0f + static_cast<f32>(i % 4) * 3.0f};
    const Handle<Node> body = s.body("Falling", at);
    s.collider(body, i % 2 == 0 ? ColliderShape::ball(0.3f) : ColliderShape::cuboid(glm::vec3(0.3f)));
    falling.push_back(body);
  }

  Record record;
  std::vector<Intersection> hits;
  for (u32 step = 0; step < steps; ++step) {
    s.step();
    for (int i = 0; i < 16; ++i) {
      RayCastOptions ray;
      ray.ray_origin = {-12.0f + 1.5f * static_cast<f32>(i), 4.0f, -8.0f + static_cast<f32>(step % 16)};
      ray.ray_direction = {0.1f, -1.0f, 0.05f * static_cast<f32>(i % 3)};
      ray.sort_results = true;
      s.graph.physics.cast_ray(ray, hits);
      record.hits += hits.size();
      if (!hits.empty()) record.values.push_back(hits.front().toi);
    }
    for (int i = 0; i < 4; ++i) {
      const glm::vec3 start{-12.0f, 0.95f, -6.0f + 3.5f * static_cast<f32>(i)};
      const auto hit =
          s.graph.physics.cast_shape(s.graph, i % 2 == 0 ? *shapes.player : *shapes.ball,
                                     Isometry{start, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)},
                                     {1.0f, -0.02f * static_cast<f32>(i), 0.0f}, 30.0f, true, {});
      record.values.push_back(hit ? hit->toi : -1.0f);
    }
    sync();
  }
  for (Handle<Node> body : falling) {
    const glm::vec3 p = s.graph[body].base().global_position();
    record.values.insert(record.values.end(), {p.x, p.y, p.z});
  }
  return record;
}

TEST(ConcurrentWorlds, TwoWorldsStepAndCastAtOnceLikeOne) {
  constexpr u32 kSteps = 90;
  const Shapes shapes;
  const Record alone = run_world(shapes, kSteps, [] {});
  ASSERT_GT(alone.hits, 0u);

  // The same scene twice, on two threads in lock step; the cast shapes are shared between them.
  std::barrier both(2);
  Record first, second;
  std::thread other([&] { second = run_world(shapes, kSteps, [&] { both.arrive_and_wait(); }); });
  first = run_world(shapes, kSteps, [&] { both.arrive_and_wait(); });
  other.join();
  EXPECT_EQ(first, alone);
  EXPECT_EQ(second, alone);
}

}  // namespace
}  // namespace torvu::concurrent_worlds_test
