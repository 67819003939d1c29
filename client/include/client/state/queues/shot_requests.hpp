#pragma once

// The shot a trigger pull asks the server for, waiting for the tick's input frame to carry it.
// The fire path queues it; the tick's input frame takes it.
#include <optional>

#include "client/state/field_list.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

struct ShotRequests {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/queues/shot_requests_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
