#pragma once

// The sounds the server's messages ask the frame's sound pass for: the hit and kill feedback, the
// hits taken, the flesh hits on others, other players' relayed sounds, the received grenades'
// bounces, the bomb's sounds and the 2D sounds to come after a delay. The pass reads them; the
// frame empties the record after it.
#include <array>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/state/field_list.hpp"
#include "client/state/queues/delayed_2d_sound.hpp"
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct NetSoundCues {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/queues/net_sound_cues_fields.inc"
#undef VARLEN_FIELD
  // Outside the field list (no row of the diagnostic text): the 2D sounds to count down.
  std::vector<Delayed2dSound> delayed_2d;
};

}  // namespace varlen::client
