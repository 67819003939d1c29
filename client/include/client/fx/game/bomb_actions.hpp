#pragma once

// The local questions of the fire path about the bomb (standing in a site, ready to defuse), the
// local side of throwing it, the dropped or planted bomb as drawn, and the sky labels over the
// sites and spawns.
#include <vector>

#include <glm/vec3.hpp>

#include "client/fx/game_bomb.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/queues/fx_sound_cues.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/shown/bomb_scene.hpp"
#include "game/player.hpp"
#include "game/team.hpp"
#include "game/weapon/inventory.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
class Scene;
}  // namespace torvu

namespace varlen::client {

namespace nameplate {
class Font;
}  // namespace nameplate

// Which side the local player is on and where the sites' trigger colliders are.
struct BombSites {
  game::Team local_team = game::Team::Spectator;
  bool sides_swapped = false;
  torvu::Handle<torvu::Node> red_zone;
  torvu::Handle<torvu::Node> blue_zone;
};

// Whether `position` is inside the site the local side plants at (never for a spectator).
bool in_bomb_zone(const torvu::Scene& scene, const BombSites& sites, glm::vec3 position);
// Whether the local player stands close to the other side's planted bomb, facing it, without the
// bomb in hand.
bool in_defuse_position(const BombTracking& bomb, game::Team local_team, const game::PlayerState& state,
                        const game::WeaponInventory& inventory);
// The throw sent (five times, without acknowledgement) with its sound, and the bomb gone from the
// hand at once: the next of primary, pistol and knife is drawn.
void throw_bomb(ServerLink network, FxSoundCues& cues, game::WeaponInventory& inventory);

// The bomb of a connection that ended: its box and beacon taken out of `graph` (none without a
// scene), then the scene's record afresh. The record holds the only handles to those nodes.
void forget_bomb(BombScene& shown, torvu::Graph* graph);
// The dropped or planted bomb's box and the planted bomb's beacon, moved with the bomb each frame.
void update_bomb_visuals(BombScene& shown, const BombTracking& bomb, torvu::Scene& scene);

// What the sky labels show beside the bomb's record.
struct SkyLabelFrame {
  std::vector<SkyLabel>& labels;
  game::Team local_team = game::Team::Spectator;
  bool sides_swapped = false;
  torvu::Handle<torvu::Node> camera;
  // None while the font is unread or unreadable: no text is redrawn.
  const nameplate::Font* font = nullptr;
};
// Each label's text for this frame, redrawn on change, sized by distance and hidden when it has
// none; the team last carrying the bomb is remembered in `shown`.
void update_sky_labels(BombScene& shown, const BombTracking& bomb, const SkyLabelFrame& frame, torvu::Scene& scene);

}  // namespace varlen::client
