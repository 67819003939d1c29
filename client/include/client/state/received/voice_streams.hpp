#pragma once

// The voices the server relays: the streams of each speaker's frames, and the teammates the
// speaker list last showed of them. The network handlers feed and drop the streams and start them
// afresh for each connection; voice chat plays them, releases them without a connection and keeps
// the list.
#include <vector>

#include "client/state/field_list.hpp"
#include "client/voice/voice_decoder.hpp"
#include "game/player_id.hpp"

namespace varlen::client {

struct VoiceStreams {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/voice_streams_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
