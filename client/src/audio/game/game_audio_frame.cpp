#include "client/app/game_struct.hpp"

namespace varlen::client {

// Until the acoustic surroundings land the buses keep their settings.
void Game::update_reverb_and_audio_bus(torvu::Scene&, UserInterfaceHost&, torvu::sound::SoundEngine*, f32) {}

}  // namespace varlen::client
