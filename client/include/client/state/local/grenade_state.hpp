#pragma once

// Grenades: those in flight (the local player's predicted throws and the server's), the one held
// primed in either hand, and the detonations the server announced for the next frame.
#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "client/fx/game_grenade.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct GrenadeState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/grenade_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
