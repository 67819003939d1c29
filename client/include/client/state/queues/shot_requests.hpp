#pragma once

// The shot a trigger pull asks the server for, waiting for the tick's input frame to carry it,
// and the dry fire's cooldown. The fire path queues the shot and clicks; the tick's input frame
// takes the shot.
#include <optional>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

struct ShotRequests {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/queues/shot_requests_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
