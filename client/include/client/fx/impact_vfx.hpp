#pragma once

// Bullet-hole decals, tracers and the chip bursts that bullets raise by surface material.
#include <string>
#include <string_view>
#include <vector>

#include "client/fx/effect_mesh.hpp"
#include "game/surface_material.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

// A mark left on a surface that fades with its own material: a bullet hole (15 s, shrinking and
// fading over the last 30 %) or an explosion's scorch patch (30 s).
struct FadingDecal {
  torvu::Handle<torvu::Node> handle;
  EffectMaterial material;  // its own, for the fade
  torvu::Color base_color;
  glm::vec3 full_scale{0.0f};
  game::f32 age = 0.0f;
};
using BulletHole = FadingDecal;
inline constexpr glm::vec3 kBulletHoleScale{0.035f, 0.002f, 0.035f};
inline constexpr game::f32 kBulletHoleLife = 15.0f;

// The decal colour of a surface (alpha 255).
torvu::Color bullet_hole_colour(game::SurfaceMaterial material);
// The decal's turn about the surface normal: a function of the hit point's bits alone.
game::f32 bullet_hole_spin(glm::vec3 point);
// +Y onto `normal` (unit), after the spin about the decal's own Y axis.
glm::quat bullet_hole_rotation(glm::vec3 normal, game::f32 spin);
// The decal at `point` lifted 8 mm along the unit `normal`.
BulletHole spawn_bullet_hole(torvu::Graph& graph, glm::vec3 point, glm::vec3 normal, torvu::Color colour);
// One frame of a decal; at 15 s its node goes (false then: the record is done).
bool step_bullet_hole(torvu::Graph& graph, BulletHole& hole, game::f32 dt);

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
// The burst of a bullet hitting a player, and the glowing sparks a head hit adds.
const ImpactProfile& blood_profile();
const ImpactProfile& head_spark_profile();
// The seeds of a surface impact (the point's x and z) and of a blood burst (its x and y).
game::u32 impact_seed(glm::vec3 point, game::u64 tick);
game::u32 blood_seed(glm::vec3 point, game::u64 tick);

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
// the life while the shared material fades over the last 40 %; at its end every chip node is
// removed (false then: the record is done).
bool step(torvu::Graph& graph, ImpactCluster& cluster, game::f32 dt);
}  // namespace impact_vfx

}  // namespace varlen::client
