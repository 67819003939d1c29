#pragma once

// The local fire's tests: a playing client on its loopback test server (tick_support.hpp), a
// scene of boxes built here whose colliders stand in for map surfaces, and readers of what the
// client sent.
#include <variant>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "client/fx/weapon_fire.hpp"
#include "tick/game/tick_support.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client::fx_test {

using namespace tick_test;
using game::f32;
using game::u32;
using game::u8;
using game::usize;
using game::WeaponType;

// A scene of static boxes; each box is a collider a test names a material or softness for.
struct BoxScene {
  torvu::Scene scene = torvu::Scene::make_new();
  NodeHandle box(glm::vec3 centre, glm::vec3 half_extents, bool sensor = false);
  void update();
};

// A living player at the origin looking along +z (yaw 0, pitch 0), standing still.
void stand_at_origin(Game& game);

// The main hand holds `weapon` (loaded) in its slot, nothing in the off hand.
game::Weapon& hold(Game& game, WeaponType weapon);

// The inner messages of what the client sent, reliable envelopes opened.
std::vector<proto::ClientMessage> opened(std::vector<proto::ClientMessage> sent);
std::vector<proto::PlayerSoundType> player_sounds(const std::vector<proto::ClientMessage>& sent);
template <class M>
std::vector<M> of_kind(const std::vector<proto::ClientMessage>& sent) {
  std::vector<M> out;
  for (const proto::ClientMessage& m : sent)
    if (const auto* p = std::get_if<M>(&m.value)) out.push_back(*p);
  return out;
}

}  // namespace varlen::client::fx_test
