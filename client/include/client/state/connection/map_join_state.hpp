#pragma once

// The join of one map on a connection: the map the server named and its load, the server's
// fingerprint of it, and the ClientReady that proves it. The join code fills it; a new connection
// or a map change starts it afresh (`map_join = {}`), a map change keeping only a fingerprint that
// came with the new connection.
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Model;
}

namespace varlen::client {

struct MapJoinState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/connection/map_join_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
