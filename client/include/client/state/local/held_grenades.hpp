#pragma once

// The grenades in the local player's hands: the one held primed in either hand (or the bomb's
// throw wind-up) and the number of the next throw. The trigger pull starts a cook; the tick runs
// it and throws.
#include <optional>

#include "client/fx/game_grenade.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct HeldGrenades {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/held_grenades_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
