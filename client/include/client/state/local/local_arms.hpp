#pragma once

// The local player's arms: the first-person weapon models, the off hand's shot waiting for the
// next input frame, the weapons last held, whether the buy menu is open and the shots fired this
// session. What the server said of the inventory is `LocalInventory`, the flashes on the eyes
// `ScreenFlashes`.
#include <optional>
#include <unordered_map>
#include <vector>

#include "client/fx/game_grenade.hpp"
#include "client/fx/viewmodel.hpp"
#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/protocol/career.hpp"
#include "game/protocol/client_message.hpp"
#include "game/scalars.hpp"
#include "game/time_units.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct LocalArms {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/local_arms_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
