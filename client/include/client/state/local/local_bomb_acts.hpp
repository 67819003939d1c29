#pragma once

// The local player's plant or defuse under way, which the tick starts and ends.
#include "client/state/field_list.hpp"

namespace varlen::client {

struct LocalBombActs {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/local_bomb_acts_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
