#pragma once

// Who is in the match as the server tells it: each player's client id, name, readiness and
// short-match consent, money or spectator economy, the report marks and kick tallies, the tick
// of each one's last life event; and the local player's own team, readiness, consent, run of
// lost rounds and map-vote picks.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

struct PeerRoster {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/connection/peer_roster_fields.inc"
#undef VARLEN_FIELD
  // The players whose join the chat has shown, with the session each joined with, until they
  // leave. Outside the field list: no row of the diagnostic text.
  std::unordered_map<game::PlayerId, std::string> announced_joins;
};

}  // namespace varlen::client
