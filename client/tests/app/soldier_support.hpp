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
  SoldierRig() {
    add_client_data(workspace.path());
    e.load_registry();
    auto manager = game::CharacterManager::new_with_cosmetics(e.engine.resource_manager);
    if (!manager) {
      ADD_FAILURE() << manager.error();
      return;
    }
    game.character_manager.emplace(std::move(*manager));
    game.scene = e.engine.scenes.add(torvu::Scene::make_new());
  }
  torvu::Scene& scene() { return e.engine.scenes.pool.borrow_mut(game.scene); }
  torvu::Graph& graph() { return scene().graph; }

  // A body at `at` holding `weapon` (and `offhand`, 12 or more for none), its globals current.
  game::CharacterInstance& spawn(u32 id, WeaponType weapon, glm::vec3 at = glm::vec3(0.0f), u8 offhand = 255) {
    game::CharacterUpdate u;
    u.player_id = PlayerId(id);
    u.position = at;
    u.dt = 1.0f / 192.0f;
    u.weapon = static_cast<u8>(weapon);
    u.offhand_weapon = offhand;
    game.character_manager->update_player(scene(), u);
    game::CharacterInstance& c = *game.character_manager->find(PlayerId(id));
    graph().update_hierarchical_data_for_descendants(c.root);
    return c;
  }
  torvu::Transform& transform(NodeHandle node) {
    return (*graph().try_get_node_mut(node))->base_mut().local_transform_mut();
  }
  glm::quat rotation(NodeHandle node) { return transform(node).rotation().get(); }
  glm::vec3 world(NodeHandle node) { return glm::vec3((*graph().try_get_node(node))->base().global_transform()[3]); }
  void refresh(const game::CharacterInstance& c) { graph().update_hierarchical_data_for_descendants(c.root); }
};

}  // namespace varlen::client::app_test
