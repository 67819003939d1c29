#include "client/fx/viewmodel.hpp"

#include <vector>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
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

namespace viewmodel_cpp {
void set_pivot_visible(torvu::Scene& scene, torvu::Handle<torvu::Node> pivot, bool visible) {
  if (pivot.is_none() || !scene.graph.try_get_node(pivot)) return;
  torvu::Base& base = scene.graph[pivot].base_mut();
  if (base.visibility() != visible) base.set_visibility(visible);
}
}  // namespace viewmodel_cpp

void Viewmodel::show(torvu::Scene& scene) const { viewmodel_cpp::set_pivot_visible(scene, pivot, true); }
void Viewmodel::hide(torvu::Scene& scene) const { viewmodel_cpp::set_pivot_visible(scene, pivot, false); }

// Until the first-person weapons land the rig has no pose of its own.
void Viewmodel::update_weapon_position_and_recoil(torvu::Scene&, game::f32, const ViewmodelMotion&) {}

std::optional<std::string_view> Viewmodel::current_mesh_render_path_name(
    torvu::Handle<torvu::Node> weapon_model, const torvu::Graph& graph) {
  if (weapon_model.is_none()) return std::nullopt;
  std::vector<torvu::Handle<torvu::Node>> stack{weapon_model};
  while (!stack.empty()) {
    const auto h = stack.back();
    stack.pop_back();
    if (!graph.try_get_node(h)) continue;
    if (const torvu::Mesh* mesh = graph.try_get_as<torvu::Mesh>(h))
      return mesh->render_path.get() == torvu::RenderPath::Forward ? "Forward" : "Deferred";
    const auto children = graph[h].children();
    for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back(*child);
  }
  return std::nullopt;
}

}  // namespace varlen::client
