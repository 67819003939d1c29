#include "client/tick/game/game_tick.hpp"
#include "client/tick/game/tick_stages.hpp"

namespace varlen::client {

// The per-frame pass: the scene's audio and effects stages (remote characters, shots, impacts,
// glass, grenades, smoke and fire, ground guns) come first once they land; the measurements and
// the debug overlay run whether or not a game scene is live.
void Game::update_audio_and_vfx(torvu::PluginContext& context) {
  update_frame_timing(*this, context);
  update_debug_overlay(*this, context);
}

void tick_spectator_controls(Game&, const game::PlayerInput&) {}

}  // namespace varlen::client

namespace varlen::client {

// Until the spectator director lands: the jump key switches between following a player and the
// free camera, and cycling the followed player keeps the one followed.
void Game::toggle_free_cam_mode() {
  if (spectator_mode == SpectatorMode::FollowPlayer)
    spectator_mode = SpectatorMode::FreeRoam;
  else if (spectator_mode == SpectatorMode::FreeRoam)
    spectator_mode = SpectatorMode::FollowPlayer;
}

void Game::cycle_spectated_player(bool) {}

}  // namespace varlen::client
