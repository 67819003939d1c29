#pragma once

// Bullet-hole decals, tracers and the chip bursts that bullets raise by surface material.
#include <string_view>
#include <vector>

#include "client/fx/effect_mesh.hpp"
#include "game/surface_material.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct BulletHole {};

// ---- Streaks and tracers ----

struct StreakEmission {
  glm::vec3 strength{0.0f};
  const EffectTexture* texture = nullptr;  // none: the streak does not glow
};
// A rod of cross-section `width_x` × `width_z` reaching `length` from `start` along `vector`.
torvu::Handle<torvu::Node> create_streak_mesh(torvu::Graph& graph, glm::vec3 start, glm::vec3 vector, game::f32 length,
                                              game::f32 width_x, game::f32 width_z, torvu::Color color,
                                              std::string_view name, const StreakEmission& emission);
// The turn of a streak from +Y onto `vector`; (1, 0, 0) for a vector too short to have a direction.
glm::quat streak_rotation(glm::vec3 vector);

struct BulletTracer {
  torvu::Handle<torvu::Node> node;
  glm::vec3 start{0.0f};
  glm::vec3 end{0.0f};
  game::f32 elapsed = 0.0f;
  game::f32 duration = 0.0f;
};
// The streak's length in metres for a weapon (not its flight distance).
game::f32 tracer_length(game::WeaponType weapon);
// A tracer from `start` to `end` at `speed` m/s: it starts midway to a near target and at most
// 5 m out, and flies for at least 0.04 s.
BulletTracer launch_tracer(torvu::Graph& graph, glm::vec3 start, glm::vec3 end, game::f32 speed,
                           game::WeaponType weapon, const EffectTexture& texture);
// One frame of flight; removes the node on arrival (false then: the record is done).
bool step_tracer(torvu::Graph& graph, BulletTracer& tracer, game::f32 dt);

// ---- Impact bursts ----

struct ImpactProfile {
  game::u32 count = 0;
  game::f32 size_min = 0.0f, size_max = 0.0f;
  game::f32 speed_min = 0.0f, speed_max = 0.0f;
  game::f32 spread = 0.0f;  // smallest cosine between a launch direction and the normal
  game::f32 gravity = 0.0f;
  game::f32 lifetime = 0.0f;
  torvu::Color color;
  glm::vec3 emission{0.0f};
  bool emissive = false;
};
const ImpactProfile& impact_profile(game::SurfaceMaterial material);

struct Chip {
  torvu::Handle<torvu::Node> handle;
  glm::vec3 start_pos{0.0f};
  glm::vec3 prev_pos{0.0f};
  glm::vec3 velocity{0.0f};
  game::f32 size = 0.0f;
};
struct ImpactCluster {
  std::vector<Chip> chips;
  game::f32 elapsed = 0.0f;
  game::f32 lifetime = 0.0f;
  game::f32 gravity = 0.0f;
  EffectMaterial material;  // shared by the burst's chips
  torvu::Color base_color;  // after shading
};

namespace impact_vfx {
// A burst of chips at `point` in a cone about `normal`; chips in the sun's shadow are darkened
// unless they glow.
ImpactCluster spawn(torvu::Graph& graph, glm::vec3 point, const ImpactProfile& profile, game::u32 seed,
                    const EffectTexture& texture, glm::vec3 normal, glm::vec3 sun_dir);
// One frame of the burst: chips fly, streak along their motion and shrink over the last 30 % of
// the life; at its end every chip node is removed (false then: the record is done).
bool step(torvu::Graph& graph, ImpactCluster& cluster, game::f32 dt);
}  // namespace impact_vfx

}  // namespace varlen::client
