#pragma once

// The local player at a bomb site: standing still to plant or defuse before the server answers,
// and the start and cancel requests of the tick.
#include "game/player.hpp"
#include "game/weapon/inventory.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::client {

struct BombTracking;
struct MapScene;
class NetworkClient;

// What the bomb steps read of the match and the map besides the bomb record.
struct BombSiteView {
  game::PlayerState& state;
  const game::WeaponInventory& weapons;
  game::Team local_team;
  bool sides_swapped;
  const MapScene& map;
  NetworkClient* network;  // none when not connected
};

// While the player could plant or defuse and holds fire, they stand still and crouch. `scene` is
// null without a map.
void tick_bomb_handling_lock(const BombTracking& bomb, const BombSiteView& view, const torvu::Graph* scene,
                             game::PlayerInput& input);
// One start request every tick of a plant or defuse, one cancel when it stops.
void tick_bomb_site_requests(BombTracking& bomb, const BombSiteView& view, const torvu::Graph& scene,
                             const game::PlayerInput& input);

}  // namespace varlen::client
