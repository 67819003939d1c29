#pragma once

// The local player at a bomb site: standing still to plant or defuse before the server answers,
// and the start and cancel requests of the tick.
#include "client/state/connection/server_link.hpp"
#include "game/player.hpp"
#include "game/weapon/inventory.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::game::protocol {
struct BombState;
}  // namespace varlen::game::protocol

namespace varlen::client {


// What the bomb steps read of the match and the map besides the bomb itself.
struct BombSiteView {
  game::PlayerState& state;
  const game::WeaponInventory& weapons;
  game::Team local_team;
  bool sides_swapped;
  // The map's zone colliders of the two sites, none without them.
  torvu::Handle<torvu::Node> red_site;
  torvu::Handle<torvu::Node> blue_site;
  ServerLink network;  // none when not connected
};

// The plant and defuse the local player has under way, until the fire key lets go.
struct BombActions {
  bool& is_planting;
  bool& is_defusing;
};

// While the player could plant or defuse `bomb` and holds fire, they stand still and crouch.
// `scene` is null without a map.
void tick_bomb_handling_lock(const game::protocol::BombState& bomb, const BombSiteView& view,
                             const torvu::Graph* scene, game::PlayerInput& input);
// One start request every tick of a plant or defuse, one cancel when it stops.
void tick_bomb_site_requests(const game::protocol::BombState& bomb, BombActions actions,
                             const BombSiteView& view, const torvu::Graph& scene,
                             const game::PlayerInput& input);

}  // namespace varlen::client
