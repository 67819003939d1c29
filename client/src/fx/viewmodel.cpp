#include "client/fx/viewmodel.hpp"

#include <vector>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace varlen::client {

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
