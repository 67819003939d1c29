#pragma once

// The local player at a bomb site: standing still to plant or defuse before the server answers,
// and the start and cancel requests of the tick.
#include "client/state/connection/server_link.hpp"
#include "game/player.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::client {

struct BombTracking;
struct LocalBombActs;
struct MapScene;
struct MatchStatus;
struct PeerRoster;
struct PlayerController;

// While the player could plant (at the site the team attacks, the map's zone collider) or defuse
// the bomb and holds fire, they stand still and crouch. `scene` is null without a map.
void tick_bomb_handling_lock(PlayerController& player, const BombTracking& bomb, const PeerRoster& roster,
                             const MatchStatus& match, const MapScene& map_scene, const torvu::Graph* scene,
                             game::PlayerInput& input);
// One start request every tick of a plant or defuse, one cancel when it stops; the plant and
// defuse under way last until the fire key lets go.
void tick_bomb_site_requests(LocalBombActs& acts, const BombTracking& bomb, const PlayerController& player,
                             const PeerRoster& roster, const MatchStatus& match, const MapScene& map_scene,
                             ServerLink network, const torvu::Graph& scene, const game::PlayerInput& input);

}  // namespace varlen::client
