/*
 * Keeps the containers that remember things about players by id from piling up over a long
 * session. forget_departed_players hands each container to forget_oldest, which leaves it alone up
 * to kMaxRememberedPlayers entries. Beyond that it drops the lowest ids first, and only those of
 * players who are neither the local one nor listed in remote_players.
 */
#include "client/net/game/departed_players.hpp"

#include <algorithm>
#include <vector>

#include "client/state/received/local_inventory.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_animations.hpp"

namespace varlen::client {

namespace {

// Down to three quarters, so that a flood of fresh ids sorts once per quarter of the bound.
constexpr std::size_t kKeptAfterForgetting = kMaxRememberedPlayers / 4 * 3;

template <class Keyed>
void forget_oldest(Keyed& keyed, const RemotePlayers& remote, game::PlayerId me) {
  if (keyed.size() <= kMaxRememberedPlayers) return;
  std::vector<game::PlayerId> departed;
  departed.reserve(keyed.size());
  for (const auto& entry : keyed) {
    game::PlayerId id;
    // A map entry has a `first`, which is the key; a set entry is the id itself.
    if constexpr (requires { entry.first; })
      id = entry.first;
    else
      id = entry;
    if (id != me && !remote.remote_players.contains(id)) departed.push_back(id);
  }
  // If the bound were 256, a size of 257 would ask for 257 - 192 = 65 removals; with only 40
  // departed, just those 40 go. The subtraction cannot wrap, since the size is above the bound
  // here.
  const std::size_t forget = std::min(departed.size(), keyed.size() - kKeptAfterForgetting);
  // Brings the `forget` lowest ids to the front without a full sort. When every departed id goes,
  // the position is end() and the call does nothing.
  std::ranges::nth_element(departed, departed.begin() + static_cast<std::ptrdiff_t>(forget));
  for (std::size_t i = 0; i < forget; ++i) keyed.erase(departed[i]);
}

}  // namespace

void forget_departed_players(PeerRoster& roster, PlayerTallies& tallies, RemoteInterpState& interp, LocalInventory& local_inventory,
                             RemoteAnimations& animations, const RemotePlayers& remote, game::PlayerId me) {
  forget_oldest(roster.name_cache, remote, me);
  forget_oldest(roster.peer_client_ids, remote, me);
  forget_oldest(roster.announced_joins, remote, me);
  forget_oldest(roster.reported_players, remote, me);
  forget_oldest(roster.peer_ready, remote, me);
  forget_oldest(roster.peer_short_consent, remote, me);
  forget_oldest(roster.peer_money, remote, me);
  forget_oldest(roster.spectator_economy, remote, me);
  forget_oldest(roster.last_life_event_ticks, remote, me);
  forget_oldest(roster.kick_tallies, remote, me);
  forget_oldest(tallies.peer_careers, remote, me);
  forget_oldest(interp.remote_player_last_tick, remote, me);
  forget_oldest(interp.interp_tracks, remote, me);
  forget_oldest(animations.remote_anim_states, remote, me);
  forget_oldest(local_inventory.last_inventory_ticks, remote, me);
}

}  // namespace varlen::client
