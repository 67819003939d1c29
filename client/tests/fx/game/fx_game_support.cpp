/*
 * Sets up what a trigger-pull test needs around its client: static boxes to shoot at, a known
 * pose, one loaded weapon, and a view of the messages sent. A test adds its boxes, updates the
 * scene once, then fires. The pose and loadout helpers write straight into the game's player
 * state, so they touch neither latches nor pending shots.
 */
#include "fx/game/fx_game_support.hpp"

namespace varlen::client::fx_test {

NodeHandle BoxScene::box(glm::vec3 centre, glm::vec3 half_extents, bool sensor) {
  const auto body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_local_transform(
                                                torvu::TransformBuilder().with_local_position(centre).build()))
                        .with_body_type(torvu::RigidBodyType::Static)
                        .build(scene.graph);
  const auto collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                            .with_shape(torvu::ColliderShape::cuboid(half_extents))
                            .with_sensor(sensor)
                            .build(scene.graph);
  (void)scene.graph.link_nodes(collider, body);
  // The collider is returned rather than its body, because tests key materials, softness and bomb
  // sites by collider handle.
  return collider;
}

void BoxScene::update() { scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {}); }

void stand_at_origin(Game& game) {
  game::PlayerState& s = game.player.state;
  s.position = game::WorldPos(glm::vec3(0.0f));
  s.velocity = game::WorldVec(glm::vec3(0.0f));
  s.yaw = 0.0f;
  s.pitch = 0.0f;
  s.crouch_progress = 0.0f;
  s.is_alive = true;
}

// The returned reference points into the inventory. Slots of other classes keep what they had, and
// the knife is handed back as it is, without a refill.
game::Weapon& hold(Game& game, WeaponType weapon) {
  game::WeaponInventory& w = game.player.weapons;
  w.offhand.reset();
  w.offhand_held = false;
  if (weapon == WeaponType::Knife) {
    w.current_slot = game::WeaponSlot::Knife;
    return w.knife;
  }
  if (game::is_pistol_class(weapon)) {
    w.pistol = game::Weapon::full(weapon);
    w.current_slot = game::WeaponSlot::Pistol;
    return *w.pistol;
  }
  if (game::is_firearm(weapon)) {
    w.primary = game::Weapon::full(weapon);
    w.current_slot = game::WeaponSlot::Primary;
    return *w.primary;
  }
  // The whole list is replaced, so front() is the new item and a reference from an earlier utility
  // hold is dead.
  w.utility = {game::Weapon::full(weapon)};
  switch (weapon) {
    case WeaponType::Flashbang: w.current_slot = game::WeaponSlot::Flashbang; break;
    case WeaponType::Smoke: w.current_slot = game::WeaponSlot::Smoke; break;
    case WeaponType::HE: w.current_slot = game::WeaponSlot::HE; break;
    case WeaponType::Molotov: w.current_slot = game::WeaponSlot::Molotov; break;
    default: w.current_slot = game::WeaponSlot::Bomb; break;
  }
  return w.utility.front();
}

std::vector<proto::ClientMessage> opened(std::vector<proto::ClientMessage> sent) {
  std::vector<proto::ClientMessage> out;
  for (proto::ClientMessage& m : sent) {
    // One envelope level is opened and the order is kept.
    if (auto* r = std::get_if<proto::ClientMessage::Reliable>(&m.value))
      out.push_back(*r->message);
    else
      out.push_back(std::move(m));
  }
  return out;
}

// A sound still inside a Reliable envelope is skipped; pass the list through opened() first.
std::vector<proto::PlayerSoundType> player_sounds(const std::vector<proto::ClientMessage>& sent) {
  std::vector<proto::PlayerSoundType> out;
  for (const proto::ClientMessage& m : sent)
    if (const auto* p = std::get_if<proto::ClientMessage::PlayerSound>(&m.value)) out.push_back(p->sound);
  return out;
}

}  // namespace varlen::client::fx_test
