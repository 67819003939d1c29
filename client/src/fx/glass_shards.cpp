/*
 * Breaks a flat glass pane into flying shards and runs them until they fade out. fracture works in
 * the pane's own plane: it cuts rings and sectors around the impact and gives each cell its
 * outline, speed and collision box. spawn_shard turns one cell into a rigid body with a collider
 * and a mesh linked to it. After that trim_shards limits the number and age_shards fades and
 * removes them, both by way of the body. fracture does not check its input, so a break that may
 * hold non-finite numbers has to pass through sanitized first.
 */
#include "client/fx/glass_shards.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "client/fx/effect_mesh.hpp"
#include "game/glass.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/built_in_shader.hpp"

namespace varlen::client::glass {

namespace glass_shards_cpp {

using game::f32;
using game::u32;
using game::usize;

// About the limit for the innermost ring: a 30 degree sector of radius 0.04 has an area of 0.5 *
// 0.04 * 0.04 * sin 30 = 0.0004, so narrower slivers at the impact are dropped.
constexpr f32 kMinCellArea = 0.0004f;
constexpr f32 kTwoPi = std::bit_cast<f32>(0x40C90FDBu);
const torvu::Color kShardColour = torvu::Color::from_rgba(180, 220, 255, 255);

// Vertices 0 to 3 are the front corners and 4 the front fan centre; adding 5 gives the twin on the
// back. Back triangles run the other way round so that they face away from the front. The last
// eight close the four edges, two to an edge.
constexpr std::array<torvu::TriangleDefinition, 16> kShardTriangles = {{
    {{0, 1, 4}}, {{6, 5, 9}}, {{1, 2, 4}}, {{7, 6, 9}}, {{2, 3, 4}}, {{8, 7, 9}}, {{3, 0, 4}}, {{5, 8, 9}},
    {{0, 5, 6}}, {{0, 6, 1}}, {{1, 6, 7}}, {{1, 7, 2}}, {{2, 7, 8}}, {{2, 8, 3}}, {{3, 8, 5}}, {{3, 5, 0}},
}};

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The body starts unrotated, so the box lies along the world axes and its thin side goes to the
// axis the normal is closest to. The floors keep slivers from becoming boxes too thin for the
// physics: for a 0.10 by 0.02 outline and a thickness of 0.01, a normal along z gives {0.05,
// 0.015, 0.01}.
glm::vec3 cuboid_half_extents(const std::array<glm::vec2, 4>& p, glm::vec3 normal, f32 thickness) {
  f32 min_x = p[0].x, max_x = p[0].x, min_y = p[0].y, max_y = p[0].y;
  for (const glm::vec2 c : p) {
    min_x = std::min(min_x, c.x);
    max_x = std::max(max_x, c.x);
    min_y = std::min(min_y, c.y);
    max_y = std::max(max_y, c.y);
  }
  const f32 hw = std::max(0.5f * (max_x - min_x), 0.015f);
  const f32 hh = std::max(0.5f * (max_y - min_y), 0.015f);
  const f32 big = std::max(hw, hh);
  const f32 small = std::max(std::min(hw, hh), 0.015f);
  const f32 t = std::max(thickness / 2.0f, 0.01f);
  const glm::vec3 a = glm::abs(normal);
  if (a.x >= a.z && a.x >= a.y) return {t, big, small};
  if (a.y >= a.x && a.y >= a.z) return {big, t, small};
  return {big, small, t};
}

// Positions are taken relative to centre, where spawn_shard puts the body, and already carry the
// pane's orientation. The edge triangles reuse the face vertices, so they are shaded with the face
// normals.
torvu::SurfaceData shard_surface(const game::GlassPane& pane, const ShardCell& cell, glm::vec3 centre) {
  const glm::vec3 front = pane.normal * (pane.thickness / 2.0f);
  std::array<torvu::StaticVertex, 10> vertices{};
  const std::array<glm::vec2, 5> points = {cell.corners[0], cell.corners[1], cell.corners[2], cell.corners[3],
                                           cell.fan_centre};
  for (usize k = 0; k < 5; ++k) {
    const glm::vec3 w = pane_point(pane, points[k]);
    vertices[k] = torvu::StaticVertex{w + front - centre, glm::vec2(0.0f), pane.normal, glm::vec4(0.0f), glm::vec2(0.0f)};
    vertices[k + 5] =
        torvu::StaticVertex{w - front - centre, glm::vec2(0.0f), -pane.normal, glm::vec4(0.0f), glm::vec2(0.0f)};
  }
  auto buffer = torvu::VertexBuffer::from_vertices(std::span<const torvu::StaticVertex>(vertices));
  if (!buffer) torvu::panic("shard vertex buffer");
  return torvu::SurfaceData(std::move(*buffer), torvu::TriangleBuffer{{kShardTriangles.begin(), kShardTriangles.end()}, 0});
}

}  // namespace glass_shards_cpp

std::array<game::f32, kRings + 1> ring_radii(glm::vec2 half_extents) {
  return {0.0f, 0.04f, 0.062f, 0.0961f, 0.148955f, std::max(1.2f * glm::length(half_extents), 0.23088022f)};
}

std::array<game::f32, kSectors + 1> sector_angles(game::u32 seed) {
  using namespace glass_shards_cpp;
  std::array<f32, kSectors + 1> a{};
  a[0] = 0.0f;
  // Even steps are about 0.524 apart. Draws from 0 to 1 shift a ray by at most 0.22 either way, so
  // two neighbours keep at least 0.08 between them and cannot swap. The first and last angles stay
  // fixed to close the circle.
  for (u32 k = 1; k < kSectors; ++k)
    a[k] = static_cast<f32>(k) * kTwoPi / 12.0f + (unit(seed * 0x9E3779B1u + 0x9E3779B9u + k) * 0.44f - 0.22f);
  a[kSectors] = kTwoPi;
  return a;
}

// A bad coordinate falls back to the pane's middle on its own axis, while one bad velocity
// component clears the whole velocity. Left in, a NaN would pass the area test in fracture, since
// comparisons with it are false, and reach the physics.
PendingGlassBreak sanitized(PendingGlassBreak pending) {
  if (!std::isfinite(pending.impact_local_xy.x)) pending.impact_local_xy.x = 0.0f;
  if (!std::isfinite(pending.impact_local_xy.y)) pending.impact_local_xy.y = 0.0f;
  if (!glass_shards_cpp::finite(pending.impact_velocity)) pending.impact_velocity = glm::vec3(0.0f);
  return pending;
}

glm::vec3 pane_point(const game::GlassPane& pane, glm::vec2 p) {
  return pane.origin + pane.basis_x * p.x + pane.basis_y * p.y;
}

std::vector<ShardCell> fracture(const game::GlassPane& pane, const PendingGlassBreak& pending) {
  using namespace glass_shards_cpp;
  const std::array<f32, kRings + 1> r = ring_radii(pane.half_extents);
  const std::array<f32, kSectors + 1> a = sector_angles(pending.seed);
  std::array<glm::vec2, kSectors + 1> dir{};
  for (usize k = 0; k < kSectors; ++k) dir[k] = {std::cos(a[k]), std::sin(a[k])};
  dir[kSectors] = {1.0f, std::sin(a[kSectors])};
  const glm::vec2 c = pending.impact_local_xy;
  const glm::vec2 h = pane.half_extents;
  // Clamping each axis pulls outlying corners onto the pane's border. A cell wholly past one
  // border collapses to a line or a point, and the area test below then drops it.
  const auto clamp = [h](glm::vec2 p) { return glm::vec2(std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y)); };

  std::vector<ShardCell> cells;
  cells.reserve(kSectors * kRings);
  const u32 seed = pending.seed;
  for (u32 j = 0; j < kSectors; ++j) {
    for (u32 i = 0; i < kRings; ++i) {
      ShardCell cell;
      cell.sector = static_cast<game::u8>(j);
      cell.ring = static_cast<game::u8>(i);
      auto& p = cell.corners;
      // The corners run around the cell: inner and outer on the first ray, then outer and inner on
      // the next. In ring 0 the inner radius is zero, so corners 0 and 3 coincide and the cell is
      // a triangle.
      p[0] = clamp(c + r[i] * dir[j]);
      p[1] = clamp(c + r[i + 1] * dir[j]);
      p[2] = clamp(c + r[i + 1] * dir[j + 1]);
      p[3] = clamp(c + r[i] * dir[j + 1]);
      f32 twice = 0.0f;
      for (usize k = 0; k < 4; ++k) {
        const glm::vec2 u = p[k], v = p[(k + 1) % 4];
        twice += u.x * v.y - v.x * u.y;
      }
      if (0.5f * std::fabs(twice) < kMinCellArea) continue;
      cell.centroid = (p[0] + p[1] + p[2] + p[3]) / 4.0f;
      const f32 ex = std::max(std::fabs(p[0].x - p[2].x), std::fabs(p[1].x - p[3].x));
      const f32 ey = std::max(std::fabs(p[0].y - p[2].y), std::fabs(p[1].y - p[3].y));
      const u32 hx = seed * 0x68E31DA4u + 0x9E3779B9u + 257u * j + i;
      cell.fan_centre =
          cell.centroid + glm::vec2((unit(hx) * 0.6f - 0.3f) * ex, (unit(hx + 1u) * 0.6f - 0.3f) * ey);

      const u32 hk = 31u * j + i + seed * 0x27D4EB2Du + 0x9E3779B9u;
      std::array<f32, 7> uk{};
      for (u32 k = 0; k < 7; ++k) uk[k] = unit(hk + k);
      // The push of the impact fades with distance: a cell 0.5 away keeps exp(-1), about 37
      // percent of it.
      const f32 falloff = std::exp(-2.0f * glm::length(cell.centroid - c));
      cell.linear_velocity = pending.impact_velocity * falloff + pane.normal * (2.0f * uk[0] - 1.0f) +
                             pane.basis_x * (3.0f * uk[1] - 1.5f) + pane.basis_y * (3.0f * uk[2] - 1.5f) +
                             glm::vec3(0.0f, 2.0f * uk[6] + 0.5f, 0.0f);
      cell.angular_velocity = {50.0f * uk[3] - 25.0f, 50.0f * uk[4] - 25.0f, 50.0f * uk[5] - 25.0f};
      cell.half_extents = cuboid_half_extents(p, pane.normal, pane.thickness);
      cells.push_back(cell);
    }
  }
  return cells;
}

GlassShard spawn_shard(torvu::Graph& graph, const game::GlassPane& pane, const ShardCell& cell,
                       const std::optional<torvu::Resource<torvu::Shader>>& shader) {
  using namespace glass_shards_cpp;
  const glm::vec3 centre = pane_point(pane, cell.centroid);
  GlassShard shard;
  shard.body = torvu::RigidBodyBuilder(
                   torvu::BaseBuilder()
                       .with_name(fmt::format("GlassShard_{}_{}_{}", pane.id, cell.sector, cell.ring))
                       .with_local_transform(torvu::TransformBuilder().with_local_position(centre).build()))
                   .with_body_type(torvu::RigidBodyType::Dynamic)
                   .with_mass(0.03f)
                   .with_lin_damping(0.15f)
                   .with_ang_damping(0.6f)
                   .with_gravity_scale(1.0f)
                   .with_lin_vel(cell.linear_velocity)
                   .with_ang_vel(cell.angular_velocity)
                   .with_ccd_enabled(false)
                   .with_can_sleep(true)
                   .with_dominance(0)
                   .build(graph);
  const torvu::InteractionGroups groups{torvu::BitMask{kShardMembership}, torvu::BitMask{kShardFilter}};
  const auto collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                            .with_shape(torvu::ColliderShape::cuboid(cell.half_extents))
                            .with_friction(0.85f)
                            .with_restitution(0.05f)
                            .with_density(std::nullopt)
                            .with_friction_combine_rule(torvu::CoefficientCombineRule::Average)
                            .with_restitution_combine_rule(torvu::CoefficientCombineRule::Average)
                            .with_collision_groups(groups)
                            .with_solver_groups(torvu::InteractionGroups::all())
                            .with_sensor(false)
                            .build(graph);
  (void)graph.link_nodes(collider, shard.body);

  // Each shard gets a material of its own because age_shards writes the fading alpha into it; a
  // shared one would fade shards of different ages together.
  torvu::Material material =
      torvu::Material::from_shader(shader ? *shader : torvu::standard_shader().resource);
  material.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup)
      .set_property("diffuseColor", torvu::MaterialProperty(kShardColour));
  torvu::Surface surface(torvu::SurfaceResource::new_embedded(shard_surface(pane, cell, centre)),
                         EffectMaterial::new_embedded(std::move(material)).untyped);
  shard.mesh = torvu::MeshBuilder(torvu::BaseBuilder().with_name("GlassShardMesh"))
                   .with_surfaces({std::move(surface)})
                   .with_render_path(torvu::RenderPath::Forward)
                   .build(graph);
  graph[shard.mesh].base_mut().set_cast_shadows(false);
  (void)graph.link_nodes(shard.mesh, shard.body);
  return shard;
}

std::string_view shatter_sound_path(game::u32 seed) {
  return seed % 2 == 0 ? "data/sounds/impacts/surface/glass_shatter_a.ogg"
                       : "data/sounds/impacts/surface/glass_shatter_c.ogg";
}

// Drops from the front, so new shards must be appended for the oldest to go first. With 130 shards
// and a cap of 100 the first 30 go. Their nodes are removed before the erase, which discards the
// handles.
void trim_shards(torvu::Graph& graph, std::vector<GlassShard>& shards, game::usize cap) {
  if (shards.size() <= cap) return;
  const auto excess = static_cast<std::ptrdiff_t>(shards.size() - cap);
  for (auto it = shards.begin(); it != shards.begin() + excess; ++it) remove_effect_node(graph, it->body);
  shards.erase(shards.begin(), shards.begin() + excess);
}

// The fade takes one unit of age: 0.25 past kFadeStart gives 0.75 * 255 = 191.25, cut to 191. The
// clamps come before the cast because converting an out-of-range float to u8 is undefined.
game::u8 shard_alpha(game::f32 age) {
  const game::f32 t = age - kFadeStart;
  return static_cast<game::u8>(
      std::trunc(std::min(255.0f, std::max(0.0f, (1.0f - std::min(1.0f, std::max(0.0f, t))) * 255.0f))));
}

void age_shards(torvu::Graph& graph, std::vector<GlassShard>& shards, game::f32 dt) {
  std::erase_if(shards, [&](GlassShard& shard) {
    shard.age += dt;
    if (shard.age >= kShardLife) {
      remove_effect_node(graph, shard.body);
      return true;
    }
    // Before the fade the spawn colour still holds, so nothing is written. A shard whose mesh is
    // gone stays in the list until its life runs out, when its body is removed.
    if (shard.age <= kFadeStart || !effect_node_lives(graph, shard.mesh)) return false;
    auto* mesh = graph.try_get_as_mut<torvu::Mesh>(shard.mesh);
    if (mesh == nullptr) return false;
    for (torvu::Surface& surface : mesh->surfaces_mut()) {
      auto colour = glass_shards_cpp::kShardColour;
      colour.a = shard_alpha(shard.age);
      if (set_material_property(EffectMaterial(surface.material.get()), "diffuseColor",
                                torvu::MaterialProperty(colour)))
        break;
    }
    return false;
  });
}

}  // namespace varlen::client::glass
