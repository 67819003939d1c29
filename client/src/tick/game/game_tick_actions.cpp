#include "client/tick/game/tick_stages.hpp"

namespace varlen::client {

// The tick's actions that the input and actions module carries out once it lands; until then a
// tick changes nothing here.

void tick_bomb_handling_lock(Game&, game::PlayerInput&) {}
void tick_key_edges(Game&, game::PlayerInput&) {}
void tick_grenades(Game&, game::PlayerInput&) {}
void tick_bomb_site_requests(Game&, const game::PlayerInput&) {}
void update_dynamic_crosshair(Game&, torvu::PluginContext&) {}

}  // namespace varlen::client
