#pragma once

// The sounds the frame is to play, as the fire path, the tick, the message handlers and the
// effects ask for them, and the round-robins that pick each sound's variant; the frame's sound
// pass plays each request once and clears it.
#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/audio/scheduled_audio.hpp"
#include "client/audio/shuffle_bag.hpp"
#include "client/audio/sound_class.hpp"
#include "client/state/field_list.hpp"
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Node;
namespace sound {
class SoundBuffer;
}
}  // namespace torvu

namespace varlen::client {

struct SoundCues {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/queues/sound_cues_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
