#pragma once

// The effects' own sound state: the round-robins that pick the variants of the impacts, the
// casings and the passing bullets they schedule or play, and the dry fire's cooldown.
#include "client/audio/shuffle_bag.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct FxSoundBanks {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/fx_sound_banks_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
