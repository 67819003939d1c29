#pragma once

// What another player's shot looks and sounds like on this client: the flash of each weapon, the
// bullet speeds and report files, the closest pass of its rays by the listener (a crack or a
// whiz), and where each ray stops in the scene.
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "client/fx/muzzle_flash.hpp"
#include "game/surface_material.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::client {

inline constexpr game::f32 kSpeedOfSound = 343.0f;
inline constexpr game::f32 kRemoteBulletSpeed = 500.0f;  // tracers and impact delays
inline constexpr game::f32 kRemoteRayLength = 100.0f;

// The flash of a remote weapon id; unknown ids (12 and above) flash like a rifle.
FlashParams remote_flash_params(game::u8 weapon_id);
// Muzzle speed in m/s of the firearms (ids 1 to 6), 0 for every other id.
game::f32 remote_bullet_speed(game::u8 weapon_id);
// The distant report of a firearm id; none for other ids.
std::optional<std::string_view> distant_shot_path(game::u8 weapon_id);
// The shooter's third-person recoil jitter from the shot's seed, in [0.8, 1.2).
game::f32 remote_recoil_jitter(game::u32 seed);
// The seed of a remote flash.
game::u32 remote_flash_seed(game::u32 shooter, game::u32 seed);
// The horizontal right of a shot direction, (1, 0, 0) for a vertical one.
glm::vec3 shot_right(glm::vec3 direction);

enum class FlybyKind : game::u8 { Whiz, Crack };
struct FlybyCandidate {
  FlybyKind kind = FlybyKind::Whiz;
  game::f32 t_star = 0.0f;  // along the ray to its closest point
  game::f32 miss = 0.0f;    // listener to that point
  game::f32 delay = 0.0f;   // seconds until the bullet is there
  glm::vec3 closest{0.0f};
};
// The ray that passes the listener closest, within 3.5 m and 300 m down range; none otherwise.
std::optional<FlybyCandidate> find_flyby(glm::vec3 origin, std::span<const glm::vec3> directions, glm::vec3 listener,
                                         game::f32 speed, game::f32 supersonic_threshold);
struct FlybyVoice {
  game::f32 gain = 0.0f;
  game::f64 pitch = 1.0;
};
// The crack (for a crack) and the whiz that plays with it or alone.
FlybyVoice crack_voice(const FlybyCandidate& flyby, game::f32 speed);
FlybyVoice whiz_voice(const FlybyCandidate& flyby, game::f32 speed);

// Where a ray of a remote shot stops: the first solid collider within 100 m through the shot
// filter, and its surface (none for the invisible collider or the sky).
struct ShotRayHit {
  game::f32 distance = kRemoteRayLength;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  std::optional<game::SurfaceMaterial> surface;
  bool hit = false;
};
// A collider neither tagged nor the invisible one is a map loader bug and stops the program.
ShotRayHit cast_shot_ray(const torvu::Graph& graph, glm::vec3 origin, glm::vec3 direction,
                         const std::unordered_map<torvu::Handle<torvu::Node>, game::SurfaceMaterial>& surfaces,
                         torvu::Handle<torvu::Node> invisible_collider);

}  // namespace varlen::client
