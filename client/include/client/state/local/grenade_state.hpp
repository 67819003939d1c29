#pragma once

// Grenades: those in flight (the local player's predicted throws and the server's), the one held
// primed in either hand, and the detonations the server announced for the next frame.
#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "client/fx/game_grenade.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct GrenadeState {
  std::vector<Grenade> grenades;
  std::optional<CookingGrenade> cooking_grenade;
  std::optional<CookingGrenade> offhand_cook;
  // The number of the local player's next throw, sent with it.
  game::u32 grenade_throw_seq = 0;
  // Id, kind and point.
  std::vector<std::tuple<game::u32, game::u8, std::array<game::f32, 3>>> pending_server_detonations;
};

}  // namespace varlen::client
