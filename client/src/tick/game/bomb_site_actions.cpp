#include "client/tick/game/bomb_site_actions.hpp"

#include <algorithm>

#include "client/state/connection/server_link.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/defuse_geometry.hpp"
#include "game/protocol/records.hpp"
#include "game/scene_util.hpp"

namespace varlen::client {

namespace bomb_site_actions_cpp {

using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;

constexpr std::string_view kBombLog = "client::game_tick_loop";

bool holding_bomb(const game::WeaponInventory& w) {
  return w.current_slot == game::WeaponSlot::Bomb &&
         std::ranges::any_of(w.utility, [](const game::Weapon& g) { return g.type() == WeaponType::Bomb; });
}

// Red attacks the blue site and Blue the red one, the other way round once the sides have
// swapped, as the server decides it.
NodeHandle attack_site(const BombSiteView& view) {
  if (view.local_team != game::Team::Red && view.local_team != game::Team::Blue) return {};
  const bool blue_site = (view.local_team == game::Team::Red) != view.sides_swapped;
  return blue_site ? view.blue_site : view.red_site;
}

bool in_attack_site(const BombSiteView& view, const torvu::Graph* scene) {
  const NodeHandle site = attack_site(view);
  return scene != nullptr && !site.is_none() &&
         game::check_if_position_on_zone_collider(*scene, view.state.position.vec(), site);
}

bool can_plant(const BombSiteView& view, const torvu::Graph* scene) {
  return holding_bomb(view.weapons) && in_attack_site(view, scene);
}

bool in_defuse_position(const proto::BombState& bomb, const BombSiteView& view) {
  if (!bomb.planted || bomb.planted_by_team == view.local_team || holding_bomb(view.weapons)) return false;
  const game::PlayerState& s = view.state;
  // A non-finite view stops here rather than aiming the test anywhere.
  (void)s.forward_vector();
  return proto::is_within_defuse_geometry(s.position.vec(), bomb.position, s.yaw);
}

void send(const BombSiteView& view, proto::ClientMessage message) {
  view.network.send(message);
}

}  // namespace bomb_site_actions_cpp

void tick_bomb_handling_lock(const proto::BombState& bomb, const BombSiteView& view,
                             const torvu::Graph* scene, game::PlayerInput& input) {
  using namespace bomb_site_actions_cpp;
  if (!input.fire || !(can_plant(view, scene) || in_defuse_position(bomb, view))) return;
  input.forward = input.backward = input.left = input.right = input.jump = input.walk = false;
  input.crouch = true;
  view.state.velocity.x = 0.0f;
  view.state.velocity.z = 0.0f;
}

void tick_bomb_site_requests(const proto::BombState& bomb, BombActions actions, const BombSiteView& view,
                             const torvu::Graph& scene, const game::PlayerInput& input) {
  using namespace bomb_site_actions_cpp;
  if (input.fire && can_plant(view, &scene)) {
    if (!actions.is_planting) {
      actions.is_planting = true;
      VLOG_INFO(kBombLog, "Started planting bomb");
    }
    send(view, proto::ClientMessage::StartPlant{});
  } else if (actions.is_planting && !input.fire) {
    actions.is_planting = false;
    VLOG_INFO(kBombLog, "Stopped planting bomb (fire released)");
    send(view, proto::ClientMessage::CancelPlant{});
  }
  if (input.fire && in_defuse_position(bomb, view)) {
    if (!actions.is_defusing) {
      actions.is_defusing = true;
      VLOG_INFO(kBombLog, "Started defusing bomb");
    }
    send(view, proto::ClientMessage::StartDefuse{});
  } else if (actions.is_defusing) {
    actions.is_defusing = false;
    VLOG_INFO(kBombLog, "Stopped defusing bomb");
    send(view, proto::ClientMessage::CancelDefuse{});
  }
}

}  // namespace varlen::client
