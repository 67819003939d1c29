#pragma once

// The local player's arms as drawn: the two first-person weapon models and the weapon last shown
// in them. The frame poses them and switches their weapons; what the fire path and the map load
// ask of them comes as a `ShotInHand` or a sun that the frame's functions apply. The shots asked
// of the server are `ShotRequests`, the buy menu's flag `LocalControls`.
#include <optional>

#include "client/fx/viewmodel.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct LocalArms {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/local_arms_fields.inc"
#undef VARLEN_FIELD
};

// A shot as the first-person hands show it, left by the path that saw it for the arms' owner:
// the recoil kick of the hand that fired, a knife's slash, the end of the main hand's inspect
// (the local player's own shot), and that the missing muzzle marker was warned of.
struct ShotInHand {
  game::u8 hand = 0;  // 0 the main hand, 1 the off hand
  bool slash = false;
  bool ends_inspect = false;
  bool muzzle_warned = false;
};

}  // namespace varlen::client
