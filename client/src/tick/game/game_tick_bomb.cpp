/*
 * Decides whether holding fire plants or defuses the bomb, and tells the server for as long as it
 * does. tick_bomb_handling_lock runs before the movement step and pins the player in place;
 * tick_bomb_site_requests runs after it and repeats the tests at the new position. The flags
 * is_planting and is_defusing carry over between ticks so that the log line and the cancel message
 * come once, while the start messages go out on each tick the action holds.
 */
#include <algorithm>

#include "client/net/network_client.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "game/log.hpp"
#include "game/protocol/defuse_geometry.hpp"
#include "game/scene_util.hpp"

namespace varlen::client {

namespace game_tick_bomb_cpp {

constexpr std::string_view kBombLog = "client::game_tick_loop";

bool holding_bomb(const game::WeaponInventory& w) {
  // The slot alone is not enough, as it can still point at the bomb after the bomb has left the
  // inventory.
  return w.current_slot == game::WeaponSlot::Bomb &&
         std::ranges::any_of(w.utility, [](const game::Weapon& g) { return g.type() == WeaponType::Bomb; });
}

// Red attacks the blue site and Blue the red one, the other way round once the sides have
// swapped, as the server decides it.
NodeHandle attack_site(const Game& game) {
  if (game.roster.local_team != game::Team::Red && game.roster.local_team != game::Team::Blue) return {};
  // The comparison acts as an exclusive or: Red unswapped gives the blue site, Red swapped the red
  // one, Blue unswapped the red one. Without a team the empty handle means no site.
  const bool blue_site = (game.roster.local_team == game::Team::Red) != game.match.sides_swapped;
  return blue_site ? game.map_scene.bomb_zone_blue_collider : game.map_scene.bomb_zone_red_collider;
}

bool in_attack_site(const Game& game, const torvu::Graph* scene) {
  const NodeHandle site = attack_site(game);
  return scene != nullptr && !site.is_none() &&
         game::check_if_position_on_zone_collider(*scene, game.player.state.position.vec(), site);
}

bool can_plant(const Game& game, const torvu::Graph* scene) {
  return holding_bomb(game.player.weapons) && in_attack_site(game, scene);
}

bool in_defuse_position(const Game& game) {
  const proto::BombState& bomb = game.bomb.bomb_state;
  // The planting team cannot defuse, nor can a player with a bomb in hand, so planting and
  // defusing never both apply.
  if (!bomb.planted || bomb.planted_by_team == game.roster.local_team || holding_bomb(game.player.weapons))
    return false;
  const game::PlayerState& s = game.player.state;
  // A non-finite view stops here rather than aiming the test anywhere.
  (void)s.forward_vector();
  return proto::is_within_defuse_geometry(s.position.vec(), bomb.position, s.yaw);
}

void send(Game& game, proto::ClientMessage message) {
  if (game.network) game.network->send(message);
}

}  // namespace game_tick_bomb_cpp

void tick_bomb_handling_lock(Game& game, const torvu::Graph* scene, game::PlayerInput& input) {
  using namespace game_tick_bomb_cpp;
  if (!input.fire || !(can_plant(game, scene) || in_defuse_position(game))) return;
  // The input is changed in place, so movement, prediction history and the frame sent to the
  // server agree on the crouched, motionless player. Fire stays set for the requests later in the
  // tick.
  input.forward = input.backward = input.left = input.right = input.jump = input.walk = false;
  input.crouch = true;
  // Vertical speed is left alone, so a player in the air still falls.
  game.player.state.velocity.x = 0.0f;
  game.player.state.velocity.z = 0.0f;
}

void tick_bomb_site_requests(Game& game, const torvu::Graph& scene, const game::PlayerInput& input) {
  using namespace game_tick_bomb_cpp;
  if (input.fire && can_plant(game, &scene)) {
    if (!game.bomb.is_planting) {
      game.bomb.is_planting = true;
      VLOG_INFO(kBombLog, "Started planting bomb");
    }
    send(game, proto::ClientMessage::StartPlant{});
  } else if (game.bomb.is_planting && !input.fire) {
    // Only releasing fire cancels a plant. Leaving the site with fire held just stops the start
    // messages, whereas a defuse below is cancelled by either.
    game.bomb.is_planting = false;
    VLOG_INFO(kBombLog, "Stopped planting bomb (fire released)");
    send(game, proto::ClientMessage::CancelPlant{});
  }
  if (input.fire && in_defuse_position(game)) {
    if (!game.bomb.is_defusing) {
      game.bomb.is_defusing = true;
      VLOG_INFO(kBombLog, "Started defusing bomb");
    }
    send(game, proto::ClientMessage::StartDefuse{});
  } else if (game.bomb.is_defusing) {
    game.bomb.is_defusing = false;
    VLOG_INFO(kBombLog, "Stopped defusing bomb");
    send(game, proto::ClientMessage::CancelDefuse{});
  }
}

}  // namespace varlen::client
