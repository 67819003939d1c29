#pragma once

// What the world effects share: their seeded fractions, the shortest turn between two axes, and
// mesh nodes of one-off or shared surfaces and their materials.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/weapon/spread.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-material/material.hpp"

namespace torvu {
class Graph;
class Node;
struct Intersection;
}  // namespace torvu

namespace varlen::client {

using EffectMaterial = torvu::Resource<torvu::Material>;
using EffectTexture = torvu::Resource<torvu::Texture>;

// The effects' seed mixer: the MurmurHash3 finaliser of x plus the golden-ratio step.
constexpr game::u32 seed_mix(game::u32 x) { return game::spread_mix(x + game::kGoldenRatio32); }

// A fraction in [0, 1) drawn from `key` and `salt`: the top 24 bits of the mixed value.
inline game::f32 seeded_fraction(game::u32 key, game::u32 salt) {
  return static_cast<game::f32>(seed_mix(key ^ salt) >> 8) / 16777216.0f;
}
inline game::f32 lerp(game::f32 a, game::f32 b, game::f32 u) { return a + (b - a) * u; }

// The per-event seed of the effects: the bit patterns of a point's x and z and the tick's low bits.
game::u32 effect_seed(glm::vec3 point, game::u64 tick);

// The shortest turn taking the unit `from` onto the unit `to`; the identity when they are (nearly)
// parallel or opposite, so a degenerate pair never yields a non-finite turn.
glm::quat shortest_rotation(glm::vec3 from, glm::vec3 to);

// A new embedded material on the standard shader with "diffuseColor"; with a texture, it glows
// through "emissionTexture" at `emission`.
EffectMaterial effect_material(torvu::Color color, const EffectTexture* emission_texture = nullptr,
                               glm::vec3 emission = glm::vec3(0.0f));

// Sets `name` in the group "properties" under the resource's lock when it holds a loaded
// material; a material still loading keeps what it has (false then).
bool set_material_property(const EffectMaterial& material, std::string_view name, torvu::MaterialProperty value);
// The same for "diffuseColor".
bool set_material_colour(const EffectMaterial& material, torvu::Color colour);

// Surface data of static vertices and triangles.
torvu::SurfaceData effect_surface_data(std::span<const torvu::StaticVertex> vertices,
                                      std::vector<torvu::TriangleDefinition> triangles);

// One surface of an effect mesh: geometry of its own, or geometry shared by many nodes (the many
// small pieces of a burst would otherwise each build and hold the same cube).
struct EffectPart {
  EffectPart(torvu::SurfaceData data, EffectMaterial material);
  EffectPart(torvu::SurfaceResource shared, EffectMaterial material);
  torvu::SurfaceResource surface;
  EffectMaterial material;
};
// The unit cube (side 1, centred) and the streak rod (radius 0.5 along +Y from 0 to 1, 12 sides),
// each built once for the process and never changed.
const torvu::SurfaceResource& shared_unit_cube();
const torvu::SurfaceResource& shared_streak_rod();
struct EffectPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};
// A deferred mesh node named `name` with one surface per part, in order.
torvu::Handle<torvu::Node> build_effect_mesh(torvu::Graph& graph, std::string_view name, std::vector<EffectPart> parts,
                                             const EffectPose& pose, bool cast_shadows = true);

// The nearest hit of a ray through every collision group within `max_length`, or none.
std::optional<torvu::Intersection> nearest_ray_hit(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction,
                                                   game::f32 max_length);

// Writes the node's local pose, each part only when it changed; nothing for a node that has gone.
void set_effect_pose(torvu::Graph& graph, torvu::Handle<torvu::Node> node, const EffectPose& pose);
// Removes the node when it still lives and clears the handle.
void remove_effect_node(torvu::Graph& graph, torvu::Handle<torvu::Node>& node);
bool effect_node_lives(const torvu::Graph& graph, torvu::Handle<torvu::Node> node);

// The white 1 × 1 emission texture of the glowing effects, linear filtering, a new one each call.
EffectTexture build_white_emission_texture();

}  // namespace varlen::client
