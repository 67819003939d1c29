#include <utility>

#include "client/app/game_struct.hpp"
#include "client/tick/game/tick_stages.hpp"

namespace varlen::client {

// The effect stages of the per-frame pass, carried out once the effects land; until then the
// queues they empty keep what the tick and the messages left in them.

void reset_round_visuals(Game&, torvu::Scene&) {}
void update_glass(Game&, torvu::Scene&, const torvu::ResourceManager&, f32) {}
void update_smoke_blast_and_fire(Game&, torvu::Scene&, const torvu::ResourceManager&, f32) {}
void update_shot_effects(Game&, torvu::Scene&, const torvu::ResourceManager&, f32) {}
void update_remote_shots_and_impacts(Game&, torvu::Scene&, const torvu::ResourceManager&, f32) {}

// Until the world effects land: no labels are placed.
void Game::update_sky_labels(torvu::Scene&) {}

}  // namespace varlen::client
