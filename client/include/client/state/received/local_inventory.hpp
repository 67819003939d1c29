#pragma once

// What the server last said of the local player's inventory beside the weapons themselves: the
// slots a refund may take back, the newest inventory tick of each player (so that an older update
// is dropped), the weapon careers, and the redraw a respawn with only the knife waits for. The
// inventory and player messages write it.
#include <unordered_map>
#include <vector>

#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/protocol/career.hpp"
#include "game/scalars.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

struct LocalInventory {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/local_inventory_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
