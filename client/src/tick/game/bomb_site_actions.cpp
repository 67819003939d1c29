/*
 * Decides from the player's place, weapon and team whether holding fire plants or defuses the
 * bomb, and tells the server. One entry point pins the player in a crouch while either is
 * possible; the other sends the start and cancel messages and keeps the planting and defusing
 * flags. Both use the same two tests, so the lock and the requests follow the same conditions.
 * Planting needs the bomb in hand and defusing forbids it, so the two cannot both hold for one
 * inventory.
 */
#include "client/tick/game/bomb_site_actions.hpp"

#include <algorithm>

#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/local/local_bomb_acts.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/defuse_geometry.hpp"
#include "game/protocol/records.hpp"
#include "game/scene_util.hpp"

namespace varlen::client {

namespace proto = game::protocol;

namespace bomb_site_actions_cpp {

using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;

constexpr std::string_view kBombLog = "client::game_tick_loop";

// The slot alone is not enough: it can still name the bomb when no bomb is left among the utility
// items.
bool holding_bomb(const game::WeaponInventory& w) {
  return w.current_slot == game::WeaponSlot::Bomb &&
         std::ranges::any_of(w.utility, [](const game::Weapon& g) { return g.type() == WeaponType::Bomb; });
}

// Red attacks the blue site and Blue the red one, the other way round once the sides have
// swapped, as the server decides it.
NodeHandle attack_site(game::Team local_team, const MatchStatus& match, const MapScene& map_scene) {
  // A player on neither team gets an empty handle, which can_plant turns into a refusal.
  if (local_team != game::Team::Red && local_team != game::Team::Blue) return {};
  const bool blue_site = (local_team == game::Team::Red) != match.sides_swapped;
  return blue_site ? map_scene.bomb_zone_blue_collider : map_scene.bomb_zone_red_collider;
}

bool can_plant(const game::PlayerState& state, const game::WeaponInventory& weapons, game::Team local_team,
               const MatchStatus& match, const MapScene& map_scene, const torvu::Graph* scene) {
  if (!holding_bomb(weapons)) return false;
  const NodeHandle site = attack_site(local_team, match, map_scene);
  // The null scene and the empty handle are ruled out first, because the zone test dereferences
  // the scene and looks up the site.
  return scene != nullptr && !site.is_none() &&
         game::check_if_position_on_zone_collider(*scene, state.position.vec(), site);
}

bool in_defuse_position(const proto::BombState& bomb, const game::PlayerState& s,
                        const game::WeaponInventory& weapons, game::Team local_team) {
  // The planting team cannot defuse its own bomb, and a player with a bomb in hand is left to the
  // planting test.
  if (!bomb.planted || bomb.planted_by_team == local_team || holding_bomb(weapons)) return false;
  // A non-finite view stops here rather than aiming the test anywhere.
  (void)s.forward_vector();
  return proto::is_within_defuse_geometry(s.position.vec(), bomb.position, s.yaw);
}

}  // namespace bomb_site_actions_cpp

void tick_bomb_handling_lock(PlayerController& player, const BombTracking& bomb, const PeerRoster& roster,
                             const MatchStatus& match, const MapScene& map_scene, const torvu::Graph* scene,
                             game::PlayerInput& input) {
  using namespace bomb_site_actions_cpp;
  if (!input.fire || !(can_plant(player.state, player.weapons, roster.local_team, match, map_scene, scene) ||
                       in_defuse_position(bomb.bomb_state, player.state, player.weapons, roster.local_team)))
    return;
  // Clears the movement keys and forces the crouch in the input itself, so whatever reads this
  // input afterwards sees a crouched player standing still. Fire is left set, since the requests
  // depend on it.
  input.forward = input.backward = input.left = input.right = input.jump = input.walk = false;
  input.crouch = true;
  // Stops sideways drift from earlier motion; the vertical speed is kept, so a fall goes on.
  player.state.velocity.x = 0.0f;
  player.state.velocity.z = 0.0f;
}

void tick_bomb_site_requests(LocalBombActs& acts, const BombTracking& bomb, const PlayerController& player,
                             const PeerRoster& roster, const MatchStatus& match, const MapScene& map_scene,
                             ServerLink network, const torvu::Graph& scene, const game::PlayerInput& input) {
  using namespace bomb_site_actions_cpp;
  if (input.fire && can_plant(player.state, player.weapons, roster.local_team, match, map_scene, &scene)) {
    // The flag limits the log line to the start of a plant, while the start message goes out again
    // on every call that fire is held in place.
    if (!acts.is_planting) {
      acts.is_planting = true;
      VLOG_INFO(kBombLog, "Started planting bomb");
    }
    network.send(proto::ClientMessage::StartPlant{});
  } else if (acts.is_planting && !input.fire) {
    acts.is_planting = false;
    VLOG_INFO(kBombLog, "Stopped planting bomb (fire released)");
    network.send(proto::ClientMessage::CancelPlant{});
  }
  if (input.fire && in_defuse_position(bomb.bomb_state, player.state, player.weapons, roster.local_team)) {
    if (!acts.is_defusing) {
      acts.is_defusing = true;
      VLOG_INFO(kBombLog, "Started defusing bomb");
    }
    // Repeated like the plant request. Unlike planting, which is cancelled here only by releasing
    // fire, a defuse is also cancelled when the player leaves the position or the bomb stops
    // counting as planted.
    network.send(proto::ClientMessage::StartDefuse{});
  } else if (acts.is_defusing) {
    acts.is_defusing = false;
    VLOG_INFO(kBombLog, "Stopped defusing bomb");
    network.send(proto::ClientMessage::CancelDefuse{});
  }
}

}  // namespace varlen::client
