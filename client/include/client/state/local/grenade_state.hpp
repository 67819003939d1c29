#pragma once

// Grenades in flight: the local player's predicted throws and the server's, and the detonations
// the server announced for the next frame. The server's messages bring them; the tick flies,
// throws, retires and clears them.
#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "client/fx/game_grenade.hpp"
#include "client/state/field_list.hpp"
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
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/grenade_state_fields.inc"
#undef VARLEN_FIELD
  // Outside the field list: no row of the diagnostic text.
  ShownDetonations shown_detonations;
};

}  // namespace varlen::client
