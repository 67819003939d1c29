#pragma once

// The steps of the remote-character pass kept in modules of their own: the debug views.
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/player_id.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::game {
struct CharacterInstance;
}  // namespace varlen::game

namespace varlen::client {

struct RemoteFigures;
struct RemotePlayers;

namespace remote_debug {

// The team-coloured player-sized cylinder at `position`, made on first call, moved afterwards
// unless the player is `drawn` (the render smoothing then places it).
void update_cylinder(RemoteFigures& figures, torvu::Graph& graph, game::PlayerId player, glm::vec3 position, bool is_red,
                     bool drawn);
// The four pose arrows of a living player and the twist and weapon-aim log lines.
void update_gizmo(RemoteFigures& figures, torvu::Graph& graph, game::PlayerId player, glm::vec3 position, glm::quat rotation,
                  const game::CharacterInstance& character);
// The player's cylinder and arrows out of the scene and the maps.
void remove_views(RemoteFigures& figures, torvu::Graph& graph, game::PlayerId player);
// The views of every player no longer among the received remote players.
void remove_views_of_departed(RemoteFigures& figures, const RemotePlayers& remote, torvu::Graph& graph);

}  // namespace remote_debug

}  // namespace varlen::client
