// The frame's sound passes as `Game` runs them: each pass gets the audio state and the effects it
// writes, the producers' sound cues to read (emptied after the pass) and a view of the rest; what
// is not sound (voice and its speakers panel, the light probes, the messages to the server) runs
// here between them.
#include "client/app/game_struct.hpp"

#include "client/audio/game/audio_bus_update.hpp"
#include "client/audio/game/frame_sounds.hpp"
#include "client/audio/game/output_restart.hpp"
#include "client/audio/game/remote_wind.hpp"
#include "client/fx/game/detonations.hpp"
#include "client/fx/game/local_fire.hpp"
#include "client/map/hdri_probes.hpp"
#include "client/net/game/bomb_messages.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_input.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "client/ui/ui_host.hpp"
#include "client/voice/game/speakers_panel.hpp"
#include "client/voice/game/voice_volume.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

void Game::update_reverb_and_audio_bus(torvu::Scene& scene, UserInterfaceHost& ui_host,
                                       const torvu::ResourceManager& resources, f32 dt) {
  torvu::UserInterface& ui = ui_host.user_interface();
  torvu::Graph& graph = scene.graph;
  mix_room_tinnitus_and_wind(audio, map_scene, spectating, local_senses, connection, player.state, remote,
                             camera, graph, dt);
  play_heard_voices(voice, voice_streams, settings, roster, hud, remote, scene, ui, dt, run_services.monotonic_clock);
  // The light probes at the listener, which the ambience and loops below leave alone; a
  // host's bot draws no scene for them to light.
  if (map_scene.hdri_probes && presents_characters)
    map_scene.hdri_probes->tick(scene, graph.sound_context.native().state()->listener.position, dt);
  mix_ambience_loops_and_volumes(audio, settings, config.no_sound, harness.test_player.get(), graph,
                                 resources, dt);
}

void Game::update_sfx(torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  run_unscope_timer(local_view, tick_sounds, network.get(), dt);
  const std::function<void(proto::PlayerSoundType)> tell_server = [this](proto::PlayerSoundType sound) {
    if (network) network->send(proto::ClientMessage{proto::ClientMessage::PlayerSound{sound}});
  };
  const SfxFrame frame{
      .net = net_sounds,
      .tick = tick_sounds,
      .fx = fx_sounds,
      .local_player = player.state,
      .spectator_mode = spectating.spectator_mode,
      .elapsed_time = prediction.elapsed_time,
      .bob_phase = arms.viewmodel.bob_phase,
      .surface_colliders = map_scene.surface_colliders,
      .invisible_collider = map_scene.invisible_collider,
      .clock = run_services.monotonic_clock,
      .tell_server = tell_server,
      .countdown = {.bomb = bomb.bomb_state, .shown = bomb_scene},
  };
  // The explosion's visuals come up in the frame that plays its sound; the pass below reads none
  // of the effects.
  if (const auto& at = net_sounds.pending_bomb_explode_sound)
    spawn_bomb_explosion_effects(effects, scene.graph, {(*at)[0], (*at)[1], (*at)[2]});
  bomb_messages::run_planted_timer(bomb, dt);
  play_frame_sounds(audio, sound_schedule, frame, scene, resources, dt);
  // Each request is heard once; what is asked after the pass waits for the next.
  net_sounds = {};
  tick_sounds = {};
  fx_sounds = {};
  cool_dry_fire(shot_requests, dt);
}

void Game::update_remote_wind_loops(torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  std::optional<PlayerId> viewed;
  if (spectating.spectator_mode == SpectatorMode::None ||
      spectating.spectator_mode == SpectatorMode::DeathCam)
    viewed = connection.my_player_id;
  if (spectating.spectator_mode == SpectatorMode::FollowPlayer) viewed = spectating.spectated_player_id;
  client::update_remote_wind_loops(remote, remote_anims, audio, viewed, scene, resources, dt);
}

void Game::restart_audio_output() {
  client::restart_audio_output(sound_engine, audio.audio_output, settings.audio_output_device, nullptr);
}
void Game::restart_audio_output(AudioIo& io) {
  client::restart_audio_output(sound_engine, audio.audio_output, settings.audio_output_device, &io);
}

void Game::toggle_player_mute(PlayerId player) {
  client::toggle_player_mute(settings, roster, remote, player);
}

}  // namespace varlen::client
