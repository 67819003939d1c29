#include "client/app/game_struct.hpp"
#include "game/log.hpp"

namespace varlen::client {

// Until the voice mix lands the mute is the setting alone, read by the playback's factor.
void Game::toggle_player_mute(PlayerId target) {
  const auto id = peer_client_ids.find(target);
  if (id == peer_client_ids.end()) return;
  const bool muted = settings.toggle_player_mute(id->second);
  settings.save();
  VLOG_INFO("client::game_audio", "Voice of player {} {}", target.value, muted ? "muted" : "unmuted");
}

}  // namespace varlen::client
