#pragma once

// A server chooses the player ids it names. What the client keeps per id for players who may have
// left (names for late messages, careers, client ids, life events, tallies, the last ticks that
// keep an older snapshot from bringing a player back) holds a bounded number of ids: past it, the
// lowest ids not in the match are forgotten first. A server hands ids out in rising order, so
// those are the players longest gone.
#include <cstddef>

#include "game/player_id.hpp"
#include "game/protocol/list_limits.hpp"

namespace varlen::client {

struct LocalInventory;
struct PeerRoster;
struct PlayerTallies;
struct RemoteInterpState;
struct RemoteAnimations;
struct RemotePlayers;

inline constexpr std::size_t kMaxRememberedPlayers = 4 * game::protocol::list_limits::kMaxPlayers;

// Run after each pass over the server's messages: a few size checks unless a map is past the bound.
void forget_departed_players(PeerRoster& roster, PlayerTallies& tallies, RemoteInterpState& interp, LocalInventory& local_inventory,
                             RemoteAnimations& animations, const RemotePlayers& remote, game::PlayerId me);

}  // namespace varlen::client
