#include "client/app/game_struct.hpp"

namespace varlen::client {

// Until the world effects land: the labels keep the texts they were drawn with.
void Game::update_sky_labels(torvu::Scene&) {}

}  // namespace varlen::client
