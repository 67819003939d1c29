// Fragment streaks, scorch patches, blast shells and the smoke volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "client/fx/char_patch.hpp"
#include "client/fx/game_grenade_smoke.hpp"
#include "client/fx/grenade_visuals.hpp"
#include "effects_support.hpp"
#include "torvu-material/built_in_shader.hpp"

namespace varlen::client {
namespace explosion_test {

using namespace effects_test;

f32 next_float_up(f32 v) { return std::bit_cast<f32>(std::bit_cast<u32>(v) + 1); }

TEST(FragmentBurst, TheSpiralRunsTopToBottomTheSameForTheSamePoint) {
  const glm::vec3 centre(3.0f, 1.25f, -7.5f);
  // 40 and 60 are the streak counts that a flashbang and an HE detonation spawn; 2 is the smallest
  // count with two separate ends.
  for (const u32 count : {2u, 40u, 60u}) {
    EXPECT_GE(fragment_direction(centre, 0, count).y, 0.96f) << count;
    EXPECT_LE(fragment_direction(centre, count - 1, count).y, -0.96f) << count;
  }
  // With one fragment, index 0 is both the first and the last, and it has to be the top one.
  // Spacing by count - 1 would divide by zero here.
  EXPECT_GE(fragment_direction(centre, 0, 1).y, 0.96f);
  const auto pattern = [](glm::vec3 c) {
    std::vector<glm::vec3> d;
    for (u32 j = 0; j < 60; ++j) d.push_back(fragment_direction(c, j, 60));
    return hash_of(std::span<const glm::vec3>(d));
  };
  EXPECT_EQ(pattern(centre), pattern(centre));
  // One coordinate at a time moves by a single float step, so the three of them must feed the
  // pattern at full precision; rounding the centre beforehand would fail here.
  for (int axis = 0; axis < 3; ++axis) {
    glm::vec3 moved = centre;
    moved[axis] = next_float_up(moved[axis]);
    EXPECT_NE(pattern(centre), pattern(moved)) << axis;
  }
}

TEST(FragmentBurst, StreaksStopAtWallsAndReachFullLengthElsewhere) {
  BoxWorld world;
  // BoxWorld takes a box's minimum and maximum corners. The floor's top is y = 0, 1 m under the
  // burst, and a 15 m streak cannot pass its edge at 50 m.
  world.box({-50.0f, -1.0f, -50.0f}, {50.0f, 0.0f, 50.0f});
  const glm::vec3 centre(0.0f, 1.0f, 0.0f);
  const auto streaks = spawn_fragment_streaks(world.graph, centre, 60, torvu::Color::from_rgba(255, 245, 180, 255),
                                              15.0f, 0.28f, {0.8f, 0.08f}, 0.08f);
  ASSERT_EQ(streaks.size(), 60u);
  usize grounded = 0;
  for (const BulletTracer& s : streaks) {
    EXPECT_EQ(s.start, centre);
    EXPECT_EQ(s.duration, 0.28f);
    const f32 length = glm::distance(s.end, s.start);
    if (length < 15.0f - 1e-3f) {
      EXPECT_NEAR(s.end.y, 0.0f, 1e-3f);  // down into the floor
      ++grounded;
    } else {
      EXPECT_NEAR(length, 15.0f, 1e-4f);
    }
    EXPECT_EQ(world.graph[s.node].base().name().as_str(), "FragmentStreak");
    EXPECT_FALSE(surface_has_emission_texture(world.graph, s.node, 0));
    EXPECT_EQ(world.transform(s.node).scale().get(), glm::vec3(0.08f, 0.8f, 0.08f));  // widths about a 0.8 m rod
  }
  // A streak meets the floor within 15 m when its direction's y is below -1/15, nearly half of an
  // even spread. Requiring more than 10 proves that the floor branch above was taken.
  EXPECT_GT(grounded, 10u);
}

TEST(CharPatch, LiesOnTheGroundBelowOrIsNotMade) {
  {
    BoxWorld world;  // nothing below
    EXPECT_FALSE(spawn_char_patch_below(world.graph, {0.0f, 5.0f, 0.0f}, 0.85f, torvu::Color::from_rgba(18, 14, 12, 230)));
    world.box({-5.0f, -100.5f, -5.0f}, {5.0f, -100.0f, 5.0f});  // 100 m below: out of reach
    EXPECT_FALSE(spawn_char_patch_below(world.graph, {0.0f, 0.5f, 0.0f}, 0.85f, torvu::Color::from_rgba(18, 14, 12, 230)));
  }
  BoxWorld world;
  world.box({-5.0f, -1.0f, -5.0f}, {5.0f, 0.0f, 5.0f});
  const auto a = spawn_char_patch_below(world.graph, {1.0f, 0.5f, 2.0f}, 0.85f, torvu::Color::from_rgba(18, 14, 12, 230));
  const auto b = spawn_char_patch_below(world.graph, {1.0f, 0.5f, 2.0f}, 0.85f, torvu::Color::from_rgba(18, 14, 12, 230));
  ASSERT_TRUE(a && b);
  const torvu::Transform& t = world.transform(a->handle);
  // The floor's top is y = 0, so the disc sits 8 mm above it. In the same plane the two surfaces
  // would fight for depth and flicker.
  EXPECT_NEAR(t.position().get().y, 0.008f, 2e-4f);
  EXPECT_EQ(t.scale().get(), glm::vec3(0.85f, 0.001f, 0.85f));
  EXPECT_EQ(t.rotation().get(), world.transform(b->handle).rotation().get());  // fixed per spot
  // Flat ground: the disc's normal stays up, only turned about it.
  EXPECT_NEAR(glm::distance(t.rotation().get() * glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
  EXPECT_EQ(world.graph[a->handle].base().name().as_str(), "CharPatch");
  EXPECT_FALSE(world.graph[a->handle].base().cast_shadows());
  EXPECT_EQ(a->full_scale, glm::vec3(0.85f, 0.001f, 0.85f));
  EXPECT_EQ(a->age, 0.0f);
}

TEST(CharPatch, OnASlopeItLiesInTheSlopesPlaneLiftedAlongItsNormal) {
  const glm::vec3 n = glm::normalize(glm::vec3(0.0f, 1.0f, 1.0f));
  const glm::quat q = char_patch_rotation({1.0f, 2.0f, 3.0f}, n);
  EXPECT_NEAR(glm::distance(q * glm::vec3(0.0f, 1.0f, 0.0f), n), 0.0f, 1e-5f);
  EXPECT_EQ(char_patch_rotation({1.0f, 2.0f, 3.0f}, n), q);
  // The position takes part in the rotation as well as the normal: half a metre along x gives
  // another turn, while the same point and normal repeat the quaternion exactly.
  EXPECT_NE(char_patch_rotation({1.5f, 2.0f, 3.0f}, n), q);
}

TEST(BlastIndicator, LinearAndShockWaveGrowth) {
  BlastIndicator linear;
  linear.duration = 0.05f;
  linear.target_radius = 15.0f;
  // Half of the 0.05 s has passed, so the radius is half of 15 and the alpha half of its starting
  // 0.55, which is 0.275.
  linear.age = 0.025f;
  EXPECT_NEAR(blast_shape(linear).radius, 7.5f, 1e-5f);
  EXPECT_NEAR(blast_shape(linear).alpha, 0.275f, 1e-6f);
  // At the full duration the results are compared exactly: the growth has to end on the target
  // radius and the fade on zero, with no rounding left over.
  linear.age = 0.05f;
  EXPECT_EQ(blast_shape(linear).radius, 15.0f);
  EXPECT_EQ(blast_shape(linear).alpha, 0.0f);

  BlastIndicator wave;
  wave.curve = BlastCurve::BombShockWave;
  wave.target_radius = 10.0f;  // ignored
  // The duration plays no part in this curve either: the wave is complete at 0.5 s and 25 m,
  // although 3 s and 10 m are set here.
  wave.duration = 3.0f;
  EXPECT_EQ(blast_shape(wave).radius, 0.0f);
  EXPECT_EQ(blast_shape(wave).alpha, 0.55f);
  // Half of the wave's 0.5 s: the radius is 25 * 0.5^0.2, about 21.76, and the alpha 0.55 *
  // 0.5^1.6, about 0.181. The front has covered most of its way early and slows down towards the
  // end.
  wave.age = 0.25f;
  EXPECT_NEAR(blast_shape(wave).radius, 25.0f * std::pow(0.5f, 0.2f), 1e-4f);
  EXPECT_NEAR(blast_shape(wave).alpha, 0.55f * std::pow(0.5f, 1.6f), 1e-5f);
  wave.age = 0.5f;
  EXPECT_EQ(blast_shape(wave).radius, 25.0f);
  EXPECT_EQ(blast_shape(wave).alpha, 0.0f);
}

TEST(BlastIndicator, IsAForwardShellOnTheSharedSphere) {
  BoxWorld world;
  std::vector<torvu::StaticVertex> vertices;
  std::vector<torvu::TriangleDefinition> triangles;
  make_double_shell_sphere(4, 4, 5, false, vertices, triangles, 1.0f);
  const auto sphere = torvu::Resource<torvu::SurfaceData>::new_embedded(effect_surface_data(vertices, triangles));
  const BlastIndicator b =
      spawn_blast_indicator(world.graph, torvu::standard_shader().resource, sphere, {1.0f, 2.0f, 3.0f},
                            "BombBlastShell", BlastCurve::BombShockWave, 10.0f, 0.5f, {1.0f, 0.5f, 0.2f});
  ASSERT_TRUE(world.lives(b.node));
  EXPECT_EQ(world.graph[b.node].base().name().as_str(), "BombBlastShell");
  // The shape's radius at age 0 is 0, but the node starts at a small scale above it; a zero scale
  // would make its transform impossible to invert.
  EXPECT_EQ(world.transform(b.node).scale().get(), glm::vec3(0.001f));
  const auto& mesh = *world.graph.try_get_as<torvu::Mesh>(b.node);
  EXPECT_EQ(mesh.render_path.get(), torvu::RenderPath::Forward);
  // Compares the resource itself, so the mesh has to use the sphere passed in and not one built
  // for this indicator.
  EXPECT_EQ(mesh.surfaces.get()[0].data.get(), sphere);
  EXPECT_EQ(*surface_property(world.graph, b.node, 0, "alpha")->as<f32>(), 0.55f);
  EXPECT_EQ(b.curve, BlastCurve::BombShockWave);
}

struct SmokeCase {
  usize count;
  std::array<usize, 3> puffs;
};

TEST(SmokeVolume, PuffsSplitIntoThreeRotorsAroundAnInwardFacingCore) {
  // Left-over puffs go to the first rotors: 721 = 3 * 240 + 1 gives the first one more, 722 the
  // first two. With 0 puffs the three rotors still exist, with empty meshes, and the core still
  // has its occluder.
  for (const SmokeCase& k : std::initializer_list<SmokeCase>{{720, {240, 240, 240}}, {721, {241, 240, 240}},
                                                            {722, {241, 241, 240}}, {0, {0, 0, 0}}}) {
    BoxWorld world;
    const SmokeVolume v = build_smoke_volume(world.graph, {2.0f, 0.5f, -3.0f}, 0x00CDC8C8u, 0x009B9696u, k.count, 6.0f);
    ASSERT_EQ(v.rotors.size(), 3u);
    ASSERT_EQ(v.nodes.size(), 1u);
    ASSERT_EQ(v.materials.size(), 2u);
    // The packed colour holds red in its lowest byte and blue in bits 16 to 23: 0x00CDC8C8 is red
    // 0xC8 = 200, green 200, blue 0xCD = 205. Its top byte is 0, yet the colour comes out opaque.
    EXPECT_EQ(v.materials[0].second, torvu::Color::from_rgba(200, 200, 205, 255));
    EXPECT_EQ(v.materials[1].second, torvu::Color::from_rgba(150, 150, 155, 255));
    for (usize g = 0; g < 3; ++g) {
      const auto& mesh = *world.graph.try_get_as<torvu::Mesh>(v.rotors[g].handle);
      const auto data = mesh.surfaces.get()[0].data.get().data_ref();
      EXPECT_EQ(data->vertex_buffer.vertex_count, 81u * k.puffs[g]) << k.count << " group " << g;
      EXPECT_EQ(data->geometry_buffer.triangles.size(), 128u * k.puffs[g]);
      EXPECT_NEAR(glm::length(v.rotors[g].axis), 1.0f, 1e-6f);
      EXPECT_EQ(world.graph[v.rotors[g].handle].base().name().as_str(), "SmokeRotor");
      // Each puff is a cluster: its own 128 triangles, in a ball that holds its 81 vertices and
      // sticks out of the core's.
      ASSERT_EQ(data->clusters.size(), k.puffs[g]);
      ASSERT_TRUE(data->cluster_occluder);
      // The bound is 5.814 for a volume of radius 6. An occluder larger than the solid it stands
      // for would hide puffs that ought to show.
      EXPECT_LT(data->cluster_occluder->radius, 6.0f * 0.969f);
      const auto* puff = reinterpret_cast<const torvu::StaticVertex*>(data->vertex_buffer.data.data());
      for (usize i = 0; i < data->clusters.size(); ++i) {
        const torvu::SurfaceCluster& cluster = data->clusters[i];
        // Puffs lie one after another in both buffers, so cluster 2 starts at triangle 256 and
        // owns vertices 162 to 242. Reordering either buffer alone breaks this pairing.
        EXPECT_EQ(cluster.first_triangle, 128u * i);
        EXPECT_EQ(cluster.triangle_count, 128u);
        // Distance of the ball's centre plus its radius is the furthest the puff reaches from the
        // middle of the volume. A puff that stayed within the occluder could never be seen.
        EXPECT_GT(glm::length(cluster.ball.centre) + cluster.ball.radius, data->cluster_occluder->radius);
        for (usize j = 81 * i; j < 81 * (i + 1); ++j)
          EXPECT_LE(glm::distance(puff[j].position, cluster.ball.centre), cluster.ball.radius * 1.0001f);
      }
    }
    EXPECT_EQ(v.rotors[0].angular_speed, 0.035f);
    EXPECT_EQ(v.rotors[1].angular_speed, -0.025f);
    EXPECT_EQ(v.rotors[2].angular_speed, 0.045f);
    // The inner shell faces the centre: its triangles' normals point inward.
    const auto& core = *world.graph.try_get_as<torvu::Mesh>(v.nodes[0]);
    ASSERT_EQ(core.surfaces.get().size(), 2u);
    const auto shell = core.surfaces.get()[1].data.get().data_ref();
    EXPECT_EQ(shell->vertex_buffer.vertex_count, 225u);
    const auto* verts = reinterpret_cast<const torvu::StaticVertex*>(shell->vertex_buffer.data.data());
    for (const auto& t : shell->geometry_buffer.triangles) {
      const glm::vec3 a = verts[t.indices[0]].position, b = verts[t.indices[1]].position, c = verts[t.indices[2]].position;
      // The winding gives the face normal, and the corners are relative to the sphere's centre, so
      // a negative dot product with the triangle's middle means that the face looks inward.
      const glm::vec3 face = glm::cross(b - a, c - a);
      if (glm::length(face) < 1e-6f) continue;  // the poles' slivers
      EXPECT_LT(glm::dot(face, (a + b + c) / 3.0f), 0.0f);
    }
    // The 225 vertices are read as 15 rows of 15, so index 108 is in the middle row, away from the
    // poles. The shell's radius is 0.01 less than the 6 asked for.
    EXPECT_NEAR(glm::length(verts[7 * 15 + 3].position), 5.99f, 1e-5f);
  }
}

// The core stands in the scene before the rotors: drawn at one depth with them, it comes after
// their puffs, which then hide most of it from the depth test before it is shaded.
TEST(SmokeVolume, TheCoreStandsBeforeTheRotorsInTheScene) {
  BoxWorld world;
  const SmokeVolume v = build_smoke_volume(world.graph, {2.0f, 0.5f, -3.0f}, 0x00CDC8C8u, 0x009B9696u, 90, 6.0f);
  ASSERT_EQ(v.nodes.size(), 1u);
  const auto children = world.graph[world.graph.root()].children();
  // A node that is not a direct child of the root gives children.size(), which is why the core's
  // index is checked against the size before it is compared with the rotors'.
  const auto at = [&](torvu::Handle<torvu::Node> node) { return std::ranges::find(children, node) - children.begin(); };
  ASSERT_LT(at(v.nodes[0]), static_cast<std::ptrdiff_t>(children.size()));
  for (const SmokeRotor& r : v.rotors) EXPECT_LT(at(v.nodes[0]), at(r.handle));
}

TEST(SmokeVolume, TheSameCentreGivesTheSameSmokeAndAnotherCentreAnother) {
  const auto smoke_hash = [](glm::vec3 centre) {
    // A new world for each call, so nothing left by an earlier build can make two results agree or
    // differ.
    BoxWorld world;
    const SmokeVolume v = build_smoke_volume(world.graph, centre, 0x00CDC8C8u, 0x009B9696u, 90, 6.0f);
    u64 h = 1469598103934665603ull;
    for (const SmokeRotor& r : v.rotors) {
      // Chains the rotors in order, mixing the mesh's hash with the running one and then adding
      // axis and phase, so a swap of two rotors changes the result too.
      h = hash_mesh(world.graph, r.handle) ^ (h * 31);
      const f32 values[4] = {r.axis.x, r.axis.y, r.axis.z, r.phase};
      h = hash_of(std::span<const f32>(values), h);
    }
    return h;
  };
  EXPECT_EQ(smoke_hash({2.0f, 0.5f, -3.0f}), smoke_hash({2.0f, 0.5f, -3.0f}));
  EXPECT_NE(smoke_hash({2.0f, 0.5f, -3.0f}), smoke_hash({2.0f, next_float_up(0.5f), -3.0f}));
}

}  // namespace explosion_test
}  // namespace varlen::client
