#pragma once

// The sounds the fire path and the effects ask the frame's sound pass for: the local shot, the
// dry fire, the knife on a wall, the detonations, the 2D sounds to come after a delay, the
// ragdolls' and casings' sounds and the sounds to start at a later instant, those of a variant
// with what to pick it by. The pass reads them; the frame empties the record after it.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/state/field_list.hpp"
#include "client/state/queues/delayed_2d_sound.hpp"
#include "client/state/queues/sound_pick.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct FxSoundCues {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/queues/fx_sound_cues_fields.inc"
#undef VARLEN_FIELD
  // Outside the field list (no row of the diagnostic text): the 2D sounds to count down, the
  // ragdolls' impacts and the casings' drops to start this frame, and the remote shots' and the
  // impacts' sounds with their echoes to start later, in the order asked.
  std::vector<Delayed2dSound> delayed_2d;
  std::vector<PickedSound> picked;
  std::vector<ScheduledCue> scheduled;
};

}  // namespace varlen::client
