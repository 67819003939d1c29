#pragma once

// The sounds the tick and the input ask the frame's sound pass for: zoom, jump, landing, the
// player's own impact, the bounces of the local grenades and the dropped guns, and the 2D sounds
// to come after a delay. The pass reads them; the frame empties the record after it.
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "client/state/field_list.hpp"
#include "client/state/queues/delayed_2d_sound.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct TickSoundCues {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/queues/tick_sound_cues_fields.inc"
#undef VARLEN_FIELD
  // Outside the field list (no row of the diagnostic text): the bounces of the grenades flown
  // here, heard after the received ones, and the 2D sounds to count down.
  std::vector<glm::vec3> grenade_bounces;
  std::vector<Delayed2dSound> delayed_2d;
};

}  // namespace varlen::client
