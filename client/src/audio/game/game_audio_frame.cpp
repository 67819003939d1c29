/*
 * Passes the frame's reverb and bus update from the Game member to the free function of the same
 * name, unwrapping the interface from its host.
 */
#include "client/app/game_struct.hpp"
#include "client/audio/game/audio_bus_update.hpp"
#include "client/ui/ui_host.hpp"

namespace varlen::client {

void Game::update_reverb_and_audio_bus(torvu::Scene& scene, UserInterfaceHost& ui,
                                       const torvu::ResourceManager& resources, f32 dt) {
  client::update_reverb_and_audio_bus(*this, scene, ui.user_interface(), resources, dt);
}

}  // namespace varlen::client
