#pragma once

// A voice-volume drag on the scoreboard: the player's box pressed and how far the pointer has gone.
// The mouse handlers start, follow and end it.
#include <optional>

#include "client/state/connection/voice_drag.hpp"
#include "client/state/field_list.hpp"

namespace varlen::client {

struct VoiceVolumeDrag {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/voice_volume_drag_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
