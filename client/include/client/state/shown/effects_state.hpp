#pragma once

// The world effects the client draws: what the fire path and the network handlers queue for the
// next frame (muzzle flash, shells, tracers, impacts, blood, glass breaks) and what the frame's
// effects passes launched from those queues and age until they end (flashes, shells, holes,
// scorches, tracers, impact chips, smoke, fire, blast shells, glass shards), with the textures
// and shaders they are drawn with.
#include <optional>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "client/fx/char_patch.hpp"
#include "client/fx/game_grenade.hpp"
#include "client/fx/glass_shards.hpp"
#include "client/fx/impact_vfx.hpp"
#include "client/fx/muzzle_flash.hpp"
#include "client/fx/shell_eject.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "game/surface_material.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Shader;
class SurfaceData;
class Texture;
}  // namespace torvu

namespace varlen::client {

// The requests below print in the diagnostic text as the tuples of their values (`tie`).

// The local shot's flash at the muzzle.
struct MuzzleFlashRequest {
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f};
  FlashParams look;

  auto tie() const { return std::tie(position, direction, look); }
};

// A casing thrown out of the gun's right side.
struct ShellRequest {
  glm::vec3 muzzle{0.0f};
  glm::vec3 direction{0.0f};
  glm::vec3 right{0.0f};  // the gun's
  game::WeaponType weapon{};
  game::u32 seed = 0;  // varies each casing's flight

  auto tie() const { return std::tie(muzzle, direction, right, weapon, seed); }
};

// A bullet's streak from the muzzle to where it ended.
struct TracerRequest {
  glm::vec3 start{0.0f};
  glm::vec3 end{0.0f};
  game::f32 speed = 0.0f;  // metres a second
  game::WeaponType weapon{};

  auto tie() const { return std::tie(start, end, speed, weapon); }
};

// The chips and dust of a hit on the map.
struct ImpactRequest {
  glm::vec3 point{0.0f};
  game::f32 delay = 0.0f;  // seconds before it shows: a remote bullet's flight
  game::SurfaceMaterial surface{};
  glm::vec3 normal{0.0f};

  auto tie() const { return std::tie(point, delay, surface, normal); }
};

// The spray of a hit on a player.
struct BloodRequest {
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f};  // from the hit toward the shooter
  bool head = false;

  auto tie() const { return std::tie(position, direction, head); }
};

struct EffectsState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/effects_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
