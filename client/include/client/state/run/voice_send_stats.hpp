#pragma once

#include <chrono>
#include <optional>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

// The voice send pump's own part of `Game`: the statistics of the frames it sent since its last
// statistics line. Only the pump writes them; the copy and the diagnostic text read them.
namespace varlen::client {

struct VoiceSendStats {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/voice_send_stats_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
