#pragma once

// The files of the sounds the effects ask for by what struck what: each variant drawn from the
// round-robin the sound pass keeps for it, so that each bag runs in the order the sounds were asked.
#include <string>

#include "client/state/queues/sound_pick.hpp"
#include "client/state/shown/sound_schedule.hpp"

namespace varlen::client {

// The file of `pick`, its variant drawn from its round-robin in `schedule`.
std::string picked_file(SoundSchedule& schedule, const SoundPick& pick);

}  // namespace varlen::client
