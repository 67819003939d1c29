#pragma once

// The dynamic crosshair's pulses, ring and redraw flags, from what it reads of the player, the
// camera and the settings.
#include <optional>

#include "client/config/crosshair_config.hpp"
#include "client/state/shown/crosshair_view.hpp"
#include "game/player.hpp"
#include "game/weapon/inventory.hpp"

namespace torvu {
struct PluginContext;
}  // namespace torvu

namespace varlen::client {

// What the dynamic crosshair reads beside its own record.
struct CrosshairReads {
  const game::PlayerState& state;
  const game::WeaponInventory& weapons;
  const CrosshairLoadout& loadout;
  // The camera's horizontal field of view, in degrees, and the settings' while the camera has none
  // yet.
  game::f32 camera_h_fov = 0.0f;
  game::f32 fov_degrees = 90.0f;
  // The slot the crosshair editor shows, while it is open.
  std::optional<CrosshairSlot> editor_slot;
};

// Once per frame update: the pulses decayed, the spread ring sized for the first screen, the
// redraw flags set.
void update_dynamic_crosshair(CrosshairView& view, const CrosshairReads& reads, torvu::PluginContext& context);

}  // namespace varlen::client
