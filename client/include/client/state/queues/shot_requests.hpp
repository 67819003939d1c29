#pragma once

// The shots a trigger pull asks the server for, one per hand, waiting for the tick's input frame
// to carry them, the count of the shots asked this session and the dry fire's cooldown. The fire
// path queues, counts and clicks; the tick's input frame takes the shots.
#include <optional>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "game/protocol/client_message.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct ShotRequests {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/queues/shot_requests_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
