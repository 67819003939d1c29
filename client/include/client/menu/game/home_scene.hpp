#pragma once

// The 3D set behind the main menu: a floor, a backdrop and a side wall, three directional lights
// and a warm point light, and a red soldier holding still in front of the client's camera. Up
// while the main page is shown without a connection, down on any other page or once connected.
#include "client/state/run/menu_state.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class Scene;
class SceneContainer;
}  // namespace torvu

namespace varlen::game {
class CharacterManager;
}  // namespace varlen::game

namespace varlen::client {

struct Viewmodel;

// What the set uses of the game: whether it is wanted (the main page without a connection), the
// client's scene and camera, the soldier's assets, and the two hands' guns it hides meanwhile.
struct HomeSceneParts {
  bool wanted = false;
  torvu::Handle<torvu::Scene> scene;
  torvu::Handle<torvu::Node> camera;
  const game::CharacterManager* characters = nullptr;
  Viewmodel& viewmodel;
  Viewmodel& offhand_viewmodel;
};

// Builds or tears the set down as `parts.wanted` asks; nothing otherwise.
void keep_home_menu_scene(MenuState& menu, const HomeSceneParts& parts, torvu::SceneContainer& scenes);

}  // namespace varlen::client
