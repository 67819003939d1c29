#pragma once

// A first-person weapon model: the main hand's, or the mirrored off hand's, under the camera.
#include <optional>

#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Scene;
class Node;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

struct Viewmodel {
  // The rig's pivot under the camera; the empty handle while none is built.
  torvu::Handle<torvu::Node> pivot;
  std::optional<game::WeaponType> current_weapon;
  bool mirrored = false;

  // The main hand's rig under `camera`, a pivot named "WeaponPivot".
  static Viewmodel create(torvu::Scene& scene, torvu::Handle<torvu::Node> camera);
  // The off hand's, mirrored, under a pivot named "OffhandWeaponPivot".
  static Viewmodel create_mirrored(torvu::Scene& scene, torvu::Handle<torvu::Node> camera);
  // Shows the first-person model of `weapon`.
  void switch_weapon(torvu::Scene& scene, game::WeaponType weapon, const torvu::ResourceManager& resources);
};

}  // namespace varlen::client
