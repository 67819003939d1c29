#pragma once

// A glass break from the server waiting for its effect, the fracture pattern it makes of the pane
// (a pure function of the break, so every client shows the same shards), and the flying shards.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Graph;
class Node;
class Shader;
}  // namespace torvu

namespace varlen::game {
struct GlassPane;
}

namespace varlen::client {

struct PendingGlassBreak {
  glm::vec2 impact_local_xy{0.0f};  // in the pane's own frame, metres from its origin
  glm::vec3 impact_velocity{0.0f};  // handed to the shards near the impact
  game::u32 seed = 0;               // every random choice of the break
  game::u16 pane_id = 0;
  friend bool operator==(const PendingGlassBreak&, const PendingGlassBreak&) = default;
};
struct GlassShard {
  torvu::Handle<torvu::Node> body;  // owns the collider and the mesh
  torvu::Handle<torvu::Node> mesh;
  game::f32 age = 0.0f;
};

namespace glass {

inline constexpr game::usize kSectors = 12;
inline constexpr game::usize kRings = 5;
inline constexpr game::usize kMaxLiveShards = 256;
inline constexpr game::f32 kFadeStart = 5.0f;
inline constexpr game::f32 kShardLife = 6.0f;
// Shards sit in group 8 alone, which the shot rays leave out.
inline constexpr game::u32 kShardMembership = 0x0000'0008u;
inline constexpr game::u32 kShardFilter = 0xFFFF'FFF1u;

// The 24-bit hash of the pattern and its fraction in [0, 1).
constexpr game::u32 glass_hash24(game::u32 x) {
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  return (x >> 8) ^ (x >> 24);
}
inline game::f32 unit(game::u32 x) { return static_cast<game::f32>(glass_hash24(x)) * (1.0f / 16777216.0f); }

// Ring radii 0 … 5: four fixed ones growing by 1.55 and an outer one past the pane's corners.
std::array<game::f32, kRings + 1> ring_radii(glm::vec2 half_extents);
// Sector angles 0 … 12 from 0 to 2π, the inner ones jittered by the seed.
std::array<game::f32, kSectors + 1> sector_angles(game::u32 seed);

// A break whose impact point or velocity is not finite puts its shards at the pane's centre and
// throws them with no impact velocity.
PendingGlassBreak sanitized(PendingGlassBreak pending);

// One cell of the pattern that becomes a shard.
struct ShardCell {
  game::u8 sector = 0;
  game::u8 ring = 0;
  std::array<glm::vec2, 4> corners{};  // clamped to the pane
  glm::vec2 centroid{0.0f};
  glm::vec2 fan_centre{0.0f};
  glm::vec3 linear_velocity{0.0f};
  glm::vec3 angular_velocity{0.0f};
  glm::vec3 half_extents{0.0f};  // of the collider cuboid
};
// The kept cells of a break, sector-major and ring-minor; cells under 0.0004 m² are dropped.
std::vector<ShardCell> fracture(const game::GlassPane& pane, const PendingGlassBreak& pending);

// The pane point of a 2D point of its frame.
glm::vec3 pane_point(const game::GlassPane& pane, glm::vec2 p);

// The shard's body, collider and mesh nodes ("GlassShard_{pane}_{sector}_{ring}"), its material a
// new one of `shader` (the standard shader when none) in the shard colour.
GlassShard spawn_shard(torvu::Graph& graph, const game::GlassPane& pane, const ShardCell& cell,
                       const std::optional<torvu::Resource<torvu::Shader>>& shader);

// "data/sounds/impacts/surface/glass_shatter_a.ogg" for an even seed, "…_c.ogg" for an odd one.
std::string_view shatter_sound_path(game::u32 seed);

// Removes the oldest shards past `cap`, with their nodes.
void trim_shards(torvu::Graph& graph, std::vector<GlassShard>& shards, game::usize cap = kMaxLiveShards);
// One frame of every shard: the fade of the last second, then removal at 6 s.
void age_shards(torvu::Graph& graph, std::vector<GlassShard>& shards, game::f32 dt);
// The shard alpha at `age` (255 up to 5 s, then falling to 0 at 6 s).
game::u8 shard_alpha(game::f32 age);

}  // namespace glass

}  // namespace varlen::client
