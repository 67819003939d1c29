// The player's audio settings acting on the running game: the output reopened on the chosen
// device, and a player's voice muted.
#include "client/app/game_struct.hpp"
#include "client/audio/audio_io.hpp"
#include "game/log.hpp"
#include "torvu-sound/engine.hpp"

namespace varlen::client {

namespace game_audio_control_cpp {

constexpr std::string_view kTarget = "client::game_audio";

void restart_output(Game& game, AudioIo* io) {
  if (!game.sound_engine) {
    VLOG_WARN(kTarget, "restart_audio_output called before plugin_init wired the engine — ignored");
    return;
  }
  auto engine = std::make_shared<torvu::sound::SoundEngine>(*game.sound_engine);
  // The old device is released before the new one opens: never two streams at once.
  game.audio_output.reset();
  auto output = io ? GameAudioOutput::start(*io, std::move(engine), game.settings.audio_output_device)
                   : GameAudioOutput::start(std::move(engine), game.settings.audio_output_device);
  if (!output) {
    VLOG_WARN(kTarget, "game-audio output restart failed: {}", output.error().to_string());
    return;
  }
  VLOG_INFO(kTarget, "game-audio output restarted on '{}'", game::log::escape(output->device_name()));
  game.audio_output.emplace(std::move(*output));
}

}  // namespace game_audio_control_cpp

void Game::restart_audio_output() { game_audio_control_cpp::restart_output(*this, nullptr); }
void Game::restart_audio_output(AudioIo& io) { game_audio_control_cpp::restart_output(*this, &io); }

void Game::toggle_player_mute(PlayerId player) {
  using game_audio_control_cpp::kTarget;
  const auto id = peer_client_ids.find(player);
  if (id == peer_client_ids.end()) {
    VLOG_WARN(kTarget, "[voice] toggle_player_mute: no client_id cached for player {}", player.value);
    return;
  }
  const bool muted = settings.toggle_player_mute(id->second);
  const auto record = remote.remote_players.find(player);
  VLOG_INFO(kTarget, "[voice] {} player {} ({})", muted ? "muted" : "unmuted", player.value,
            record != remote.remote_players.end() ? game::log::escape(record->second.name) : std::string("?"));
  settings.save();
}

}  // namespace varlen::client
