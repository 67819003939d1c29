#pragma once

// What the frame's sound pass keeps from frame to frame: the round-robins that pick the variants
// it plays, the delayed 2D sounds it counts down and the sounds scheduled for later instants. The
// pass takes each producer's requests (queues/*_sound_cues.hpp) into it.
#include <string_view>
#include <tuple>
#include <vector>

#include "client/audio/scheduled_audio.hpp"
#include "client/audio/shuffle_bag.hpp"
#include "client/audio/sound_class.hpp"
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct SoundSchedule {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/sound_schedule_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
