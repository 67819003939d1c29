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

struct LocalArms;

// Builds the set in `scene` when `wanted` (the main page without a connection) and it is down, tears
// it down when not wanted and up; the soldier comes from `characters`, and the camera is moved and
// the local hands' guns hidden (`arms`) while it stands.
void keep_home_menu_scene(MenuState& menu, const LocalArms& arms, const game::CharacterManager* characters,
                          torvu::Handle<torvu::Scene> scene, torvu::Handle<torvu::Node> camera, bool wanted,
                          torvu::SceneContainer& scenes);

}  // namespace varlen::client
