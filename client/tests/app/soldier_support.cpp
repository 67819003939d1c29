/*
 * Puts generated soldiers into a scene and lets tests read and move their nodes. The constructor
 * lays out the data and loads the registry before it builds the character manager from the
 * engine's resources; spawn needs both that manager and the scene. Local transforms can be written
 * directly, but world positions are stored results, so refresh has to run after such a write and
 * before world is read.
 */
#include "app/soldier_support.hpp"

namespace varlen::client::app_test {

SoldierRig::SoldierRig() {
  add_client_data(workspace.path());
  e.load_registry();
  auto manager = game::CharacterManager::new_with_cosmetics(e.engine.resource_manager);
  // The ASSERT macros cannot be used in a constructor, so the failure is recorded and the rig
  // stays without a manager or scene.
  if (!manager) {
    ADD_FAILURE() << manager.error();
    return;
  }
  game.character_manager.emplace(std::move(*manager));
  game.scene = e.engine.scenes.add(torvu::Scene::make_new());
}

torvu::Scene& SoldierRig::scene() { return e.engine.scenes.pool.borrow_mut(game.scene); }
torvu::Graph& SoldierRig::graph() { return scene().graph; }

game::CharacterInstance& SoldierRig::spawn(u32 id, WeaponType weapon, glm::vec3 at, u8 offhand) {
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

void SoldierRig::hold_still(game::CharacterInstance& c) { c.absm = NodeHandle(); }

torvu::Transform& SoldierRig::transform(NodeHandle node) {
  return (*graph().try_get_node_mut(node))->base_mut().local_transform_mut();
}

glm::quat SoldierRig::rotation(NodeHandle node) { return transform(node).rotation().get(); }

glm::vec3 SoldierRig::world(NodeHandle node) {
  // The fourth column of the global matrix holds the translation.
  return glm::vec3((*graph().try_get_node(node))->base().global_transform()[3]);
}

void SoldierRig::refresh(const game::CharacterInstance& c) { graph().update_hierarchical_data_for_descendants(c.root); }

}  // namespace varlen::client::app_test
