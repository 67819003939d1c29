#pragma once

// What the client draws of the other players: outlines, nameplates, ragdolls and debug views, made
// and moved by the remote-character, nameplate and shot passes from the received records
// (received/remote_players.hpp) and the interpolation's drawn positions, never the other way round.
#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/fx/nameplates.hpp"
#include "client/fx/player_outline.hpp"
#include "client/fx/ragdoll.hpp"
#include "client/net/warning_gate.hpp"
#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/sip_hash.hpp"

namespace torvu {
class Node;
}  // namespace torvu

namespace varlen::client {

struct RemoteFigures {
  using NodeHandle = torvu::Handle<torvu::Node>;

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/remote_figures_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
