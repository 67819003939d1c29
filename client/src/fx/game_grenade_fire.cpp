/*
 * Builds the nodes and motion values of a burning patch of ground; it does not animate them.
 * build_fire_zone lays one ember disc on each tile, then stands three flame clusters over it, one
 * per flame colour, all at a scale near zero. The cluster shapes and motion values are drawn from
 * one random state, seeded from the fire's position and passed on by reference, so the same point
 * and tiles give the same fire. An empty tile list gives a zone without nodes.
 */
#include "client/fx/game_grenade_fire.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"

namespace varlen::client {

namespace game_grenade_fire_cpp {

using game::f32;
using game::u32;
using game::u64;

constexpr f32 kTau = 2.0f * std::numbers::pi_v<f32>;
constexpr u32 kCubesPerCluster = 10;
constexpr f32 kTileRadius = 1.3f;
// Small but not zero, so that a node's transform can be inverted before it has grown.
constexpr glm::vec3 kGrowFrom(0.001f);
// Indexes the corners as flame_cluster_surface numbers them: bit 0 is x, bit 1 is z, bit 2 is y.
// All twelve wind the same way seen from outside, so the two must change together.
constexpr std::array<std::array<u32, 3>, 12> kCubeTriangles = {{{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                                                 {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5},
                                                                 {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7}}};
const std::array<torvu::Color, 3> kFlameColours = {torvu::Color::from_rgba(255, 200, 30, 255),
                                                   torvu::Color::from_rgba(255, 120, 0, 255),
                                                   torvu::Color::from_rgba(255, 60, 0, 255)};

// The cross product needs a vector not parallel to n, or normalize would divide by zero; y
// replaces x once n lies close to the x axis.
glm::vec4 tangent_of(glm::vec3 n) {
  const glm::vec3 reference = std::fabs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
  return glm::vec4(glm::normalize(glm::cross(n, reference)), 1.0f);
}

// Every ember disc is the same cylinder: one surface for them all.
const torvu::SurfaceResource& ember_disc_surface() {
  static const torvu::SurfaceResource disc =
      torvu::SurfaceResource::new_embedded(torvu::make_cylinder(16, kTileRadius, 0.05f, glm::mat4(1.0f)));
  return disc;
}

}  // namespace game_grenade_fire_cpp

game::u64 flame_seed(glm::vec3 point) {
  return static_cast<game::u64>(std::bit_cast<game::u32>(point.x) ^ std::bit_cast<game::u32>(point.y)) ^
         (static_cast<game::u64>(std::bit_cast<game::u32>(point.z)) << 21);
}

// Keeps the top 31 bits of the stepped state. The result can reach 1 itself: 2147483647 /
// 2147483648 is below 1 as a double but rounds to 1.0 as f32.
game::f32 flame_draw(game::u64& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<game::f32>(static_cast<double>(state >> 33) / 2147483648.0);
}

torvu::SurfaceData flame_cluster_surface(game::u64& state) {
  using namespace game_grenade_fire_cpp;
  std::vector<torvu::StaticVertex> vertices;
  std::vector<torvu::TriangleDefinition> triangles;
  vertices.reserve(8 * kCubesPerCluster);
  triangles.reserve(12 * kCubesPerCluster);
  for (u32 c = 0; c < kCubesPerCluster; ++c) {
    const f32 a = kTau * flame_draw(state);
    const f32 r = std::sqrt(flame_draw(state)) * kTileRadius * kTileRadius;
    // Centres lie 0.15 to 1.05 up and half widths are 0.06 to 0.13, so the lowest, widest cube
    // still clears the cluster's origin by 0.02.
    const f32 h = 0.15f + 0.9f * flame_draw(state);
    const f32 w = 0.06f + 0.07f * flame_draw(state);
    const glm::vec3 centre(r * std::cos(a), h, r * std::sin(a));
    for (u32 k = 0; k < 8; ++k) {
      const glm::vec3 sign((k & 1u) ? 1.0f : -1.0f, (k & 4u) ? 1.0f : -1.0f, (k & 2u) ? 1.0f : -1.0f);
      torvu::StaticVertex v{};
      v.position = centre + w * sign;
      v.normal = sign / std::sqrt(3.0f);
      v.tangent = tangent_of(v.normal);
      v.tex_coord = glm::vec2(0.0f);
      vertices.push_back(v);
    }
    const u32 offset = 8 * c;
    for (const auto& t : kCubeTriangles) triangles.push_back({{t[0] + offset, t[1] + offset, t[2] + offset}});
  }
  return effect_surface_data(vertices, std::move(triangles));
}

FireZone build_fire_zone(torvu::Graph& graph, glm::vec3 point, std::span<const glm::vec3> tiles) {
  using namespace game_grenade_fire_cpp;
  FireZone zone;
  zone.position = point;
  // Starts above zero so that a lone tile right at the point gives 0 / 0.001 below and not 0 / 0.
  f32 spread = 0.001f;
  for (const glm::vec3& t : tiles) spread = std::max(spread, std::hypot(t.x - point.x, t.z - point.z));
  // The discs of a zone keep one colour from start to fade, so they share one material: with the
  // one surface, a shadow map takes them as one draw list of many instances, not one list each.
  const EffectMaterial ember = effect_material(torvu::Color::from_rgba(255, 80, 0, 255));
  for (const glm::vec3& t : tiles) {
    FireTile tile;
    tile.center_x = t.x;
    tile.center_z = t.z;
    tile.ground_y = t.y;
    tile.material = ember;
    std::vector<EffectPart> parts;
    parts.push_back({ember_disc_surface(), tile.material});
    tile.handle = build_effect_mesh(graph, "MolotovEmber", std::move(parts),
                                    {{t.x, t.y + 0.05f, t.z}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), kGrowFrom});
    // Two dozen discs a fire, alike but for their places: one draw in the view. Their shadows
    // stay drawn disc by disc, so a map the grown, still discs cast into is kept.
    if (auto* mesh = graph.try_get_as_mut<torvu::Mesh>(tile.handle)) {
      (void)mesh->set_batching_mode(torvu::BatchingMode::Dynamic);
      mesh->batch_in_views_only = true;
    }
    const f32 d = std::hypot(t.x - point.x, t.z - point.z);
    // The farthest tile gets a delay of 0.3 and one half as far out 0.15, so the discs open from
    // the middle outwards.
    tile.bloom_delay = std::min(1.0f, d / spread) * 0.3f;
    // The sine makes a repeatable scatter from the tile's place. Its sign sets the direction, and
    // the added 0.4 keeps a disc from standing still: s = -0.5 gives -0.9.
    const f32 s = std::sin(17.37f * t.x + 9.71f * t.z);
    tile.rotation_speed = std::copysign(std::fabs(s) + 0.4f, s);
    zone.tiles.push_back(tile);
  }
  game::u64 state = flame_seed(point);
  // Each cluster takes 40 draws for its cubes and 3 for its motion, so a draw added or a loop
  // reordered changes the flames that follow.
  for (game::usize i = 0; i < zone.tiles.size(); ++i) {
    const FireTile& tile = zone.tiles[i];
    for (const torvu::Color& colour : kFlameColours) {
      FlameBatch flame;
      flame.material = effect_material(colour);
      std::vector<EffectPart> parts;
      parts.push_back({flame_cluster_surface(state), flame.material});
      flame.base_y = tile.ground_y + 0.1f;
      flame.handle = build_effect_mesh(graph, "MolotovFlameCluster", std::move(parts),
                                       {{tile.center_x, flame.base_y, tile.center_z},
                                        glm::quat(1.0f, 0.0f, 0.0f, 0.0f), kGrowFrom},
                                       false);
      // Small and many: the renderer merges the clusters of equal materials into one draw.
      if (auto* mesh = graph.try_get_as_mut<torvu::Mesh>(flame.handle))
        (void)mesh->set_batching_mode(torvu::BatchingMode::Dynamic);
      flame.amplitude = 0.5f + 0.7f * flame_draw(state);
      flame.frequency = 5.0f + 4.0f * flame_draw(state);
      flame.phase = kTau * flame_draw(state);
      // An index into zone.tiles, which must therefore keep its order while the batches are in
      // use.
      flame.tile_idx = i;
      flame.base_color = colour;
      zone.flame_batches.push_back(flame);
    }
  }
  return zone;
}

}  // namespace varlen::client
