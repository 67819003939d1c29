#include "client/audio/game/bomb_beep.hpp"

namespace varlen::client {

// Until the world effects land: the bomb counts down silently and explodes without visuals.
void update_bomb_beep(Game&, torvu::Scene&, const torvu::ResourceManager&, f32) {}
void spawn_bomb_explosion_effects(Game&, torvu::Scene&, glm::vec3) {}

}  // namespace varlen::client
