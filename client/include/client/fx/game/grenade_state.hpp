#pragma once

// Grenades: those in flight (the local player's predicted throws and the server's), the one held
// primed in either hand, and the detonations the server announced for the next frame.
#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "client/fx/game_grenade.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

// The detonations shown lately, by grenade id and kind, the oldest forgotten first: one that a
// server sends again under a new envelope is shown once, whatever it would cost to show.
struct ShownDetonations {
  static constexpr game::usize kKept = 256;
  std::array<std::pair<game::u32, game::u8>, kKept> entries{};
  game::usize count = 0;
  game::usize next = 0;

  // False when this one was shown already; otherwise it is remembered as shown.
  bool first_showing(game::u32 id, game::u8 kind) {
    const std::pair<game::u32, game::u8> key{id, kind};
    for (game::usize i = 0; i < count; ++i)
      if (entries[i] == key) return false;
    entries[next] = key;
    next = (next + 1) % kKept;
    count = std::min(count + 1, kKept);
    return true;
  }
};

struct GrenadeState {
  std::vector<Grenade> grenades;
  std::optional<CookingGrenade> cooking_grenade;
  std::optional<CookingGrenade> offhand_cook;
  // The number of the local player's next throw, sent with it.
  game::u32 grenade_throw_seq = 0;
  // Id, kind and point.
  std::vector<std::tuple<game::u32, game::u8, std::array<game::f32, 3>>> pending_server_detonations;
  ShownDetonations shown_detonations;
};

}  // namespace varlen::client
