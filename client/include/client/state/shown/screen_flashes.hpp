#pragma once

// The full-screen flashes the local player's eyes are under: the flash blindness the HUD
// publishes from the server's flash, and the countdown of the veil after a death by the bomb,
// which the death message starts and the HUD runs down.
#include <optional>

#include "client/fx/game_grenade.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct ScreenFlashes {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/screen_flashes_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
