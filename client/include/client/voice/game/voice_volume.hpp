#pragma once

// The player's own say over the voices heard: a player muted or unmuted, or his volume stepped,
// kept in the settings by the player's client id and saved at once.
#include "client/config/settings.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/received/remote_players.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

// Mutes or unmutes `player`'s voice; a player without a known client id is warned of and left.
void toggle_player_mute(GameSettings& settings, const PeerRoster& roster, const RemotePlayers& remote,
                        game::PlayerId player);

// `notches` steps of a tenth up or down of `player`'s voice volume (the wheel on his scoreboard
// row), the settings written once when it changed; nothing for a player without a client id.
void scroll_voice_volume(GameSettings& settings, const PeerRoster& roster, game::PlayerId player, bool up,
                         game::u32 notches);

}  // namespace varlen::client
