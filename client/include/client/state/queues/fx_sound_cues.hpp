#pragma once

// The sounds the fire path and the effects ask the frame's sound pass for: the local shot, the
// dry fire, the knife on a wall, the detonations, the 2D sounds to come after a delay and the
// sounds to start at a later instant. The pass reads them; the frame empties the record after it.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/audio/scheduled_audio.hpp"
#include "client/state/field_list.hpp"
#include "client/state/queues/delayed_2d_sound.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct FxSoundCues {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/queues/fx_sound_cues_fields.inc"
#undef VARLEN_FIELD
  // Outside the field list (no row of the diagnostic text): the 2D sounds to count down, and the
  // remote shots' and impacts' sounds with their echoes, in the order asked, for the pass to
  // take into `pending_delayed_2d_sounds` and `scheduled_audio`.
  std::vector<Delayed2dSound> delayed_2d;
  ScheduledAudio scheduled;
};

}  // namespace varlen::client
