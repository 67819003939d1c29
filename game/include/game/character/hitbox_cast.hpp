#pragma once

// Hitbox ray casts on third-person bodies: a cheap vertical capsule around the body rules out
// rays that pass far away, then every triangle of every mesh under the body's root is skinned on
// the processor with the current bone transforms and tested against the ray. The zone of a hit
// is that of the hit primitive whose bone lies nearest to the hit point.
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "game/protocol/enums.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/types.hpp"

namespace torvu {
class Node;
class Graph;
struct TriangleDefinition;
}  // namespace torvu

namespace varlen::game::hitbox_cast {

using torvu::f32;
using torvu::u8;
using torvu::usize;

// The broad capsule: from 0.2 below the root to 2.2 above it, radius 1.2.
inline constexpr f32 kBroadBottom = -0.2f;
inline constexpr f32 kBroadTop = 2.2f;
inline constexpr f32 kBroadRadius = 1.2f;
// Hits nearer than this along the ray are the surface the ray starts on.
inline constexpr f32 kMinHitDistance = 1e-5f;

// Whether the ray from `origin` along `direction` may meet the broad capsule of a body rooted at
// `root_position`.
bool broad_phase_passes(glm::vec3 origin, glm::vec3 direction, glm::vec3 root_position);

// The ray parameter where the ray meets triangle (a, b, c) (Möller–Trumbore), whatever its sign;
// none when it runs parallel or passes outside.
std::optional<f32> ray_triangle(glm::vec3 origin, glm::vec3 direction, glm::vec3 a, glm::vec3 b, glm::vec3 c);

// `m` applied to (p, 1), divided by w unless w is 0.
glm::vec3 transform_point(const glm::mat4& m, glm::vec3 p);

// A vertex skinned by up to four weighted bones (weights not normalised); influences of weight
// 0 or with an index past `bones` are left out.
glm::vec3 skin_position(glm::vec3 position, glm::vec4 weights, std::array<u8, 4> indices,
                        std::span<const glm::mat4> bones);

namespace hitbox_cast_detail {
struct SurfaceCaches;
}

// Storage the casts reuse from call to call, one per caller (a character manager): buffers, and
// per model surface its decoded vertices and its triangles grouped by the bones that move them,
// in chunks with bind-space boxes per bone, so that a cast skins only the chunks the ray passes
// near and finds the same hit, to the bit, as skinning every triangle would.
struct Scratch {
  std::vector<glm::mat4> bone_matrices;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> projected;
  std::vector<torvu::Handle<torvu::Node>> stack;
  // The sphere primitives' bones and zones of the body being cast.
  std::vector<torvu::Handle<torvu::Node>> primitive_bones;
  std::vector<protocol::Hitbox> primitive_zones;
  std::shared_ptr<hitbox_cast_detail::SurfaceCaches> caches;
  std::vector<torvu::u32> stamps;
  torvu::u32 stamp = 0;
};

// How many surfaces' data the casts keep decoded in `scratch`.
usize kept_surfaces(const Scratch& scratch);

struct BodyHit {
  f32 distance;
  glm::vec3 point;
  // Position in `primitive_bones` of the bone nearest to the hit, none without a live bone.
  std::optional<usize> primitive;
};

// The nearest hit of the ray on the meshes under `root`, between kMinHitDistance and
// `max_distance` (in units of the direction's length), or none. Global transforms must be current.
std::optional<BodyHit> raycast_body(const torvu::Graph& graph, torvu::Handle<torvu::Node> root, glm::vec3 origin,
                                    glm::vec3 direction, f32 max_distance,
                                    std::span<const torvu::Handle<torvu::Node>> primitive_bones, Scratch& scratch);

}  // namespace varlen::game::hitbox_cast
