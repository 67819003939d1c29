#pragma once

// What a bot senses of the map around it on one tick, by rays into the collision scene: walls
// and ledges in sixteen directions, dangerous ground a step and a half out, lines of sight
// through smoke, the push away from fire and live grenades, and the site sensor under its feet.
#include <array>
#include <optional>
#include <span>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/bot/bot_context.hpp"
#include "client/bot/nav_scene.hpp"

namespace varlen::client::bot {

// Probe i points θ = i × 2π/16 clockwise from the facing: (sin(yaw − θ), 0, cos(yaw − θ)).
glm::vec3 probe_direction(f32 yaw, usize i);

// The eye: the feet raised by 1.8 − 0.1 − 0.6 × crouch progress.
glm::vec3 eye_point(glm::vec3 feet, f32 crouch_progress);

struct WallProbe {
  bool blocked = false;          // a wall or a ledge
  std::optional<f32> distance;   // the blocking distance, else the 1.0 m ray's hit distance
};

// Walls (two 10 m rays, at 1.0 m and at the eye) and ledges (steps of 0.4 m to 2.0 m whose
// floor is missing or more than 0.48 m off the last one) along one probe direction.
WallProbe probe_wall(const NavScene& scene, glm::vec3 feet, glm::vec3 eye, glm::vec3 direction);

// A step away from the goal's flow, which the drop test leaves out near the flow direction.
struct FlowHint {
  std::optional<glm::vec3> direction;
  u8 step_kind = 0;
};

// The point 1.5 m along the direction lies over the kill zone, within 4.5 m of a fire, or (away
// from a usable flow direction) over no ground within 2.5 m.
bool probe_hazard(const NavScene& scene, glm::vec3 feet, glm::vec3 direction,
                  std::span<const glm::vec3> fire_centres, const FlowHint& flow);

// A clear ray from the eye to the point, and no smoke centre (already raised) within 6 m of the
// segment.
bool line_of_sight(const NavScene& scene, glm::vec3 eye, glm::vec3 target,
                   std::span<const glm::vec3> smoke_centres);

struct HazardPush {
  glm::vec2 push{0.0f};  // summed, unit once valid
  f32 level = 0.0f;      // the largest weight
  bool valid = false;
};

// Fires within 2.5 m in height and 6.8 m away weigh (6.8 − d) / 6.8, HE grenades within 8 m
// weigh (8 − d) / 8; each pushes with its weight plus 0.1, along +x when on top of the player.
HazardPush hazard_push(glm::vec3 player, std::span<const glm::vec3> fire_centres,
                       std::span<const glm::vec3> he_positions);

// Sounds older than this many ticks are forgotten.
inline constexpr game::u64 kSoundMemoryTicks = 768;

// The player stands in the site sensor: a ray from 1.9 m above the feet, 2.4 m down, meets it.
bool stands_in_site(const NavScene& scene, torvu::Handle<torvu::Node> site_collider, glm::vec3 feet);

}  // namespace varlen::client::bot
