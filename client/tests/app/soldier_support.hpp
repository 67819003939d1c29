#pragma once

// The hooks' record with the generated soldier: the client's character manager over the data
// set's models, a live game scene, and bodies spawned in it.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/character/character_manager.hpp"
#include "hook_support.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client::app_test {

struct SoldierRig : HookRig {
  SoldierRig();
  torvu::Scene& scene();
  torvu::Graph& graph();
  // A body at `at` holding `weapon` (and `offhand`, 12 or more for none), its globals current.
  game::CharacterInstance& spawn(u32 id, WeaponType weapon, glm::vec3 at = glm::vec3(0.0f), u8 offhand = 255);
  // The body's machine left out of the post-update's pose: the corrections alone move its bones.
  static void hold_still(game::CharacterInstance& c);
  torvu::Transform& transform(NodeHandle node);
  glm::quat rotation(NodeHandle node);
  glm::vec3 world(NodeHandle node);
  void refresh(const game::CharacterInstance& c);
};

}  // namespace varlen::client::app_test
