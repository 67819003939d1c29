#include "game/character/hitbox_cast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "game/character/character_manager.hpp"
#include "support/character_fixture.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"

namespace varlen::game::hitbox_cast_test {
namespace {

using namespace hitbox_cast;
using torvu::Graph;
using torvu::Handle;
using torvu::Node;

TEST(HitboxCast, BroadCapsule) {
  const glm::vec3 root(5, 0, 0);
  const struct {
    const char* name;
    glm::vec3 origin, direction;
    bool passes;
  } cases[] = {
      {"through the side", {0, 1, 0}, {1, 0, 0}, true},
      {"above the top sphere", {0, 3.5f, 0}, {1, 0, 0}, false},
      {"onto the top sphere", {0, 3.2f, 0}, {1, 0, 0}, true},
      {"pointing away", {0, 1, 0}, {-1, 0, 0}, false},
      {"down the axis", {5, 10, 0}, {0, -1, 0}, true},
      {"far beside", {0, 1, 3}, {1, 0, 0}, false},
      // Inside the cylinder between the two end spheres, pointing out: still a candidate.
      {"from inside at chest height", {5.5f, 1, 0}, {1, 0, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(broad_phase_passes(c.origin, c.direction, root), c.passes) << c.name;
}

TEST(HitboxCast, TriangleAndSkinning) {
  const glm::vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
  EXPECT_FLOAT_EQ(*ray_triangle({0.25f, 0.25f, 2}, {0, 0, -1}, a, b, c), 2.0f);
  EXPECT_FLOAT_EQ(*ray_triangle({0.25f, 0.25f, -2}, {0, 0, -1}, a, b, c),
                  -2.0f);  // behind: the caller filters
  EXPECT_FALSE(ray_triangle({0.75f, 0.75f, 2}, {0, 0, -1}, a, b, c));
  EXPECT_FALSE(ray_triangle({0, 0, 2}, {1, 0, 0}, a, b, c));  // parallel

  const std::vector<glm::mat4> bones{glm::translate(glm::mat4(1.0f), {1, 0, 0}),
                                     glm::translate(glm::mat4(1.0f), {0, 2, 0})};
  EXPECT_EQ(skin_position({1, 1, 1}, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, bones), glm::vec3(1.5f, 2.0f, 1.0f));
  EXPECT_EQ(skin_position({1, 1, 1}, {1, 0.5f, 0, 0}, {0, 7, 0, 0}, bones),
            glm::vec3(2, 1, 1));  // index past the bones
  EXPECT_EQ(skin_position({1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, bones), glm::vec3(0));
}

// A body root at (5, 0, 0) with a unit cube from 0.5 to 1.5 above it, and two primitive bones
// near its top and bottom.
struct Body {
  torvu::Scene scene = torvu::Scene::make_new();
  Handle<Node> root, head, legs;

  explicit Body(torvu::SurfaceResource data = torvu::unit_cube_surface_data()) {
    Graph& graph = scene.graph;
    root = add(torvu::TransformBuilder().with_local_position({5, 0, 0}), graph.root());
    head = add(torvu::TransformBuilder().with_local_position({0, 1.4f, 0}), root);
    legs = add(torvu::TransformBuilder().with_local_position({0, 0.6f, 0}), root);
    torvu::TransformBuilder at;
    at.with_local_position({0, 1, 0});
    const Handle<Node> cube =
        torvu::MeshBuilder(torvu::BaseBuilder().with_name("Cube").with_local_transform(at.build()))
            .with_surfaces({torvu::Surface(std::move(data), torvu::MaterialResource())})
            .build(graph);
    EXPECT_TRUE(graph.link_nodes(cube, root));
    graph.update_hierarchical_data_for_descendants(graph.root());
  }
  Handle<Node> add(torvu::TransformBuilder& transform, Handle<Node> parent) {
    const Handle<Node> node = scene.graph.add_node(
        Node(torvu::Pivot(torvu::BaseBuilder().with_local_transform(transform.build()).build_base())));
    EXPECT_TRUE(scene.graph.link_nodes(node, parent));
    return node;
  }
};

TEST(HitboxCast, RaysAgainstABodysMeshes) {
  Body body;
  Scratch scratch;
  const std::vector<Handle<Node>> primitives{body.head, body.legs};
  const struct {
    const char* name;
    glm::vec3 origin, direction;
    f32 max;
    std::optional<f32> distance;
    std::optional<usize> primitive;
  } cases[] = {
      {"high: the head's zone", {0, 1.4f, 0}, {1, 0, 0}, 100, 4.5f, 0},
      {"low: the legs' zone", {0, 0.6f, 0}, {1, 0, 0}, 100, 4.5f, 1},
      {"ending just short", {0, 1.4f, 0}, {1, 0, 0}, 4.49f, std::nullopt, std::nullopt},
      {"just above the cube", {0, 1.51f, 0}, {1, 0, 0}, 100, std::nullopt, std::nullopt},
      {"from inside: the far side", {5, 1, 0}, {1, 0, 0}, 100, 0.5f, 0},
      {"a direction of length 2", {0, 1.4f, 0}, {2, 0, 0}, 100, 2.25f, 0},
      {"far away", {0, 9, 0}, {1, 0, 0}, 100, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto hit =
        raycast_body(body.scene.graph, body.root, c.origin, c.direction, c.max, primitives, scratch);
    ASSERT_EQ(hit.has_value(), c.distance.has_value()) << c.name;
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, *c.distance, 1e-5f) << c.name;
    EXPECT_EQ(hit->primitive, c.primitive) << c.name;
  }
  // Without live primitive bones a hit names no primitive (the caller's Chest).
  const std::vector<Handle<Node>> stale{Handle<Node>(999, 1)};
  const auto hit = raycast_body(body.scene.graph, body.root, {0, 1.4f, 0}, {1, 0, 0}, 100, stale, scratch);
  ASSERT_TRUE(hit);
  EXPECT_FALSE(hit->primitive);
  EXPECT_FALSE(
      raycast_body(body.scene.graph, Handle<Node>(999, 1), {0, 1, 0}, {1, 0, 0}, 100, primitives, scratch));
}

// The casts keep each surface's decoded data. A body that is gone (a respawn builds new ones)
// leaves its data held by the cache alone, and the cache lets it go before keeping another's;
// a live body's data is kept once however often it is cast.
TEST(HitboxCast, CachesLetGoOfTheDataOfBodiesGone) {
  Scratch scratch;
  const std::vector<Handle<Node>> none;
  const auto cube = [] { return torvu::SurfaceResource::new_embedded(torvu::make_cube(glm::mat4(1.0f))); };
  const torvu::SurfaceResource live = cube();
  Body stays(live);
  ASSERT_TRUE(raycast_body(stays.scene.graph, stays.root, {0, 1, 0}, {1, 0, 0}, 100, none, scratch));
  const usize held = live.untyped.use_count();
  for (int i = 0; i < 6; ++i) {
    {
      Body respawned(cube());
      ASSERT_TRUE(raycast_body(respawned.scene.graph, respawned.root, {0, 1, 0}, {1, 0, 0}, 100, none, scratch));
    }
    ASSERT_TRUE(raycast_body(stays.scene.graph, stays.root, {0, 1.2f, 0}, {1, 0, 0}, 100, none, scratch));
    // The live body's and at most the last one gone.
    EXPECT_LE(kept_surfaces(scratch), 2u) << i;
    EXPECT_EQ(live.untyped.use_count(), held) << i;
  }
  // Data someone else still holds is kept after its body has gone.
  const torvu::SurfaceResource shared = cube();
  {
    Body first(shared);
    ASSERT_TRUE(raycast_body(first.scene.graph, first.root, {0, 1, 0}, {1, 0, 0}, 100, none, scratch));
  }
  Body other(cube());
  ASSERT_TRUE(raycast_body(other.scene.graph, other.root, {0, 1, 0}, {1, 0, 0}, 100, none, scratch));
  EXPECT_EQ(shared.untyped.use_count(), 2u);  // this test's and the cache's
}

// The plain cast, written apart from the library's: every vertex of every surface under the root
// skinned with glm's own products (once per pose here), every triangle tested, the nearest
// accepted hit kept.
struct PlainHit {
  f32 distance;
  glm::vec3 point;
};
using Triangle = std::array<glm::vec3, 3>;

std::vector<Triangle> plain_skin(const Graph& graph, Handle<Node> root) {
  std::vector<Triangle> out;
  for (const Handle<Node> handle : enumerate_descendants(graph, root)) {
    const auto* mesh = graph.try_get_as<torvu::Mesh>(handle);
    if (!mesh) continue;
    for (const torvu::Surface& surface : mesh->surfaces.get()) {
      const auto data = surface.data.get().data_ref();
      std::vector<glm::mat4> bones;
      for (const Handle<Node> bone : surface.bones.get())
        bones.push_back(graph.node(bone).base().global_transform() *
                        graph.node(bone).base().inv_bind_pose_transform());
      const auto moved = [](const glm::mat4& m, glm::vec3 p) {
        const glm::vec4 h = m * glm::vec4(p, 1.0f);
        return h.w != 0.0f ? glm::vec3(h) / h.w : glm::vec3(h);
      };
      const torvu::VertexBuffer& vertices = data->vertex_buffer;
      std::vector<glm::vec3> skinned;
      for (u32 v = 0; v < vertices.vertex_count; ++v) {
        const glm::vec3 p = *vertices.read_vec3(v, torvu::VertexAttributeUsage::Position);
        if (bones.empty()) {
          skinned.push_back(moved(mesh->base.global_transform(), p));
          continue;
        }
        const glm::vec4 w = *vertices.read_vec4(v, torvu::VertexAttributeUsage::BoneWeight);
        const auto& index_attribute = *vertices.attribute(torvu::VertexAttributeUsage::BoneIndices);
        const torvu::u8* at = vertices.data.data() + usize(v) * vertices.vertex_size + index_attribute.offset;
        const glm::vec4 i = index_attribute.data_type == torvu::VertexAttributeDataType::U8
                                ? glm::vec4(at[0], at[1], at[2], at[3])
                                : *vertices.read_vec4(v, torvu::VertexAttributeUsage::BoneIndices);
        glm::vec3 sum(0.0f);
        for (int k = 0; k < 4; ++k)
          if (w[k] > 0.0f && static_cast<usize>(i[k]) < bones.size())
            sum += w[k] * moved(bones[usize(i[k])], p);
        skinned.push_back(sum);
      }
      for (const torvu::TriangleDefinition& t : data->geometry_buffer.triangles)
        out.push_back({skinned[t[0]], skinned[t[1]], skinned[t[2]]});
    }
  }
  return out;
}

std::optional<PlainHit> plain_cast(const std::vector<Triangle>& triangles, glm::vec3 o, glm::vec3 d,
                                   f32 max) {
  std::optional<PlainHit> best;
  for (const auto& [a, b, c] : triangles) {
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 p = glm::cross(d, e2);
    const f32 det = glm::dot(e1, p);
    if (!(std::fabs(det) >= 1e-7f)) continue;
    const f32 inv = 1.0f / det;
    const glm::vec3 s = o - a;
    const f32 u = glm::dot(s, p) * inv;
    if (!(u >= 0.0f && u <= 1.0f)) continue;
    const glm::vec3 q = glm::cross(s, e1);
    const f32 v = glm::dot(d, q) * inv;
    if (!(v >= 0.0f && u + v <= 1.0f)) continue;
    const f32 hit = glm::dot(e2, q) * inv;
    if (hit > kMinHitDistance && hit < max && (!best || hit < best->distance))
      best = PlainHit{hit, o + hit * d};
  }
  return best;
}

// The zone of the primitive whose bone lies nearest, the first on a tie; Chest without any.
Hitbox plain_zone(const Graph& graph, const CharacterInstance& c, glm::vec3 point) {
  std::optional<Hitbox> zone;
  f32 nearest = 0.0f;
  for (const HitPrimitive& primitive : c.hit_primitives) {
    const glm::vec3 offset = point - glm::vec3(graph.node(primitive.bone).base().global_transform()[3]);
    const f32 d2 = glm::dot(offset, offset);
    if (!zone || d2 < nearest) {
      zone = primitive.hitbox;
      nearest = d2;
    }
  }
  return zone.value_or(Hitbox::Chest);
}

class HitboxCastSoldier : public varlen::game::testing::CharacterTest {};

// The cast skins only what the ray passes near; over grids of rays through a running, turned
// soldier, from the sides, at a slant and from above, it must find exactly what the plain cast
// finds: the same hits to the bit, the same zones, the same misses beside the silhouette.
TEST_F(HitboxCastSoldier, CullingCastAgreesWithThePlainCastOnGridsOfRays) {
  auto manager = CharacterManager::new_headless(*resources);
  ASSERT_TRUE(manager) << manager.error();
  CharacterUpdate u;
  u.player_id = PlayerId(1);
  u.position = glm::vec3(3.0f, 0.0f, -2.0f);
  u.velocity = glm::vec3(4.0f, 0.0f, 1.0f);
  u.yaw = 0.7f;
  u.animation_state = AnimationState::Running;
  for (int tick = 0; tick < 40; ++tick) {
    manager->update_player(scene, u);
    step();
  }
  const CharacterInstance& body = manager->characters().at(PlayerId(1));
  const struct {
    const char* name;
    glm::vec3 direction, across, up;
  } grids[] = {
      {"from the front", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
      {"from the side", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {"slanting down, of length 2", {1.2f, -0.6f, 1.4f}, {0.76f, 0, -0.65f}, {0.3f, 0.9f, 0.25f}},
      {"from above", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  const std::vector<Triangle> triangles = plain_skin(scene.graph, body.root);
  Scratch scratch;
  const glm::vec3 centre = u.position + glm::vec3(0.0f, 0.95f, 0.0f);
  std::set<Hitbox> zones;
  usize hits = 0, rays = 0;
  for (const auto& grid : grids) {
    for (f32 a = -0.8f; a <= 0.8f; a += 0.05f) {
      for (f32 b = -1.05f; b <= 1.05f; b += 0.05f) {
        const glm::vec3 origin = centre + a * grid.across + b * grid.up - 2.0f * grid.direction;
        ++rays;
        const auto plain = plain_cast(triangles, origin, grid.direction, 100.0f);
        const auto culled = body.raycast_hitboxes(scene.graph, origin, grid.direction, 100.0f, scratch);
        ASSERT_EQ(culled.has_value(), plain.has_value()) << grid.name << " at " << a << ", " << b;
        if (!plain) continue;
        ++hits;
        ASSERT_EQ(culled->second, plain->distance) << grid.name << " at " << a << ", " << b;
        EXPECT_EQ(culled->first, plain_zone(scene.graph, body, plain->point)) << grid.name;
        zones.insert(culled->first);
        // Ending at the hit finds nothing nearer; just past it finds the same.
        EXPECT_FALSE(body.raycast_hitboxes(scene.graph, origin, grid.direction, plain->distance, scratch));
        const auto past = body.raycast_hitboxes(scene.graph, origin, grid.direction,
                                                std::nextafter(plain->distance, 200.0f), scratch);
        ASSERT_TRUE(past);
        EXPECT_EQ(past->second, plain->distance);
      }
    }
  }
  // The grids cover the body and its surroundings: many hits and many misses, in every zone.
  EXPECT_GT(hits, rays / 8);
  EXPECT_LT(hits, rays / 2);
  for (Hitbox zone : {Hitbox::Head, Hitbox::Chest, Hitbox::Stomach, Hitbox::UpperLeg, Hitbox::LowerLeg})
    EXPECT_TRUE(zones.contains(zone)) << static_cast<int>(zone);
}

}  // namespace
}  // namespace varlen::game::hitbox_cast_test
