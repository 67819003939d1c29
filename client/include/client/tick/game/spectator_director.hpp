#pragma once

// The spectator's director and controls: which players may be watched, whom the director cuts to,
// the cycle through them and the free camera, all on the spectating record with what they read of
// the match beside it.
#include <optional>
#include <unordered_map>
#include <vector>

#include "client/state/local/spectating.hpp"
#include "client/state/received/server_correction.hpp"
#include "game/game_mode.hpp"
#include "game/player.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/team.hpp"

namespace varlen::client {

// What the director reads of the match: the other players as last received, the local side and
// the match's mode.
struct SpectatorReads {
  const std::unordered_map<game::PlayerId, game::protocol::NetworkPlayer>& remote_players;
  game::Team local_team{};
  game::GameMode mode{};
};

// The players a spectator may watch, by ascending id: the living teammates, or every living
// player for an observer.
std::vector<game::PlayerId> director_candidates(const Spectating& spectating, const SpectatorReads& reads);
// The candidate nearest to an enemy (the lower id on ties), other than `current` when asked and
// another exists; none without candidates.
std::optional<game::PlayerId> director_pick_target(const Spectating& spectating, const SpectatorReads& reads,
                                                   bool exclude_current, std::optional<game::PlayerId> current = {});
// The director takes over: it cuts to the best candidate (the free camera without one) and dwells
// there, as when the local player dies or an observer joins a match under way.
void start_directing(Spectating& spectating, const SpectatorReads& reads);
// The next (or previous) candidate to watch, or the mode without one.
void cycle_spectated_player(Spectating& spectating, const SpectatorReads& reads, bool forward);
// Between following a player and the free camera, for observers and casual matches.
void toggle_free_cam_mode(Spectating& spectating, const SpectatorReads& reads);
// The mode the server's news of the local player's life asks for (the death camera on a death,
// none on a respawn or a round start), taken with the followed player forgotten.
void take_spectator_news(Spectating& spectating, ServerCorrection& correction);
// The free camera and the director on the tick, with the tick's look scale.
void tick_spectator_controls(Spectating& spectating, const SpectatorReads& reads, const game::PlayerInput& input,
                             game::f32 sensitivity, bool invert_y);

}  // namespace varlen::client
