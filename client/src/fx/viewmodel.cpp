#include "client/fx/viewmodel.hpp"

#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace viewmodel_cpp {
torvu::Handle<torvu::Node> weapon_pivot(torvu::Scene& scene, torvu::Handle<torvu::Node> camera,
                                        std::string_view name) {
  const torvu::Handle<torvu::Node> pivot =
      torvu::PivotBuilder(torvu::BaseBuilder().with_name(name)).build(scene.graph);
  (void)scene.graph.link_nodes(pivot, camera);
  return pivot;
}
}  // namespace viewmodel_cpp

// Until the first-person weapons land: the rig is its pivot, and a switch only records the weapon.
Viewmodel Viewmodel::create(torvu::Scene& scene, torvu::Handle<torvu::Node> camera) {
  using namespace viewmodel_cpp;
  return Viewmodel{.pivot = weapon_pivot(scene, camera, "WeaponPivot")};
}

Viewmodel Viewmodel::create_mirrored(torvu::Scene& scene, torvu::Handle<torvu::Node> camera) {
  using namespace viewmodel_cpp;
  return Viewmodel{.pivot = weapon_pivot(scene, camera, "OffhandWeaponPivot"), .mirrored = true};
}

void Viewmodel::switch_weapon(torvu::Scene&, game::WeaponType weapon, const torvu::ResourceManager&) {
  current_weapon = weapon;
}

}  // namespace varlen::client
