/*
 * Changes one player's mute or voice volume and saves the settings. The settings are keyed by the
 * client id that the roster holds for the player, not by PlayerId, so without a roster entry
 * nothing is changed.
 */
#include "client/voice/game/voice_volume.hpp"

#include "game/log.hpp"

namespace varlen::client {

namespace voice_volume_cpp {

constexpr std::string_view kControlTarget = "client::game_audio";
constexpr game::f32 kVoiceStep = 0.1f;

}  // namespace voice_volume_cpp

void toggle_player_mute(GameSettings& settings, const PeerRoster& roster, const RemotePlayers& remote,
                        game::PlayerId player) {
  using namespace voice_volume_cpp;
  const auto id = roster.peer_client_ids.find(player);
  if (id == roster.peer_client_ids.end()) {
    VLOG_WARN(kControlTarget, "[voice] toggle_player_mute: no client_id cached for player {}", player.value);
    return;
  }
  const bool muted = settings.toggle_player_mute(id->second);
  const auto record = remote.remote_players.find(player);
  VLOG_INFO(
      kControlTarget, "[voice] {} player {} ({})", muted ? "muted" : "unmuted", player.value,
      record != remote.remote_players.end() ? game::log::escape(record->second.name) : std::string("?"));
  settings.save();
}

void scroll_voice_volume(GameSettings& settings, const PeerRoster& roster, game::PlayerId player, bool up,
                         game::u32 notches) {
  using namespace voice_volume_cpp;
  const auto id = roster.peer_client_ids.find(player);
  if (id == roster.peer_client_ids.end()) return;
  const std::string& client_id = id->second;
  // This copy is compared at the end, so a scroll that leaves the overrides as they were, such as
  // one of zero notches, does not save.
  const auto before = settings.voice_player_overrides;
  for (game::u32 i = 0; i < notches; ++i) {
    const game::f32 old = settings.player_voice_volume(client_id);
    // The setter's result, not the requested value, counts as the new volume. Three notches up
    // from 0.5 ask for 0.6, 0.7 and 0.8 if each is kept as asked.
    const game::f32 now = settings.set_player_voice_volume(client_id, old + (up ? kVoiceStep : -kVoiceStep));
    if (now != old)
      VLOG_INFO("client::game_audio", "[voice] player {} volume = {:.0f}%", player.to_string(), now * 100.0f);
  }
  if (settings.voice_player_overrides != before) settings.save();
}

}  // namespace varlen::client
