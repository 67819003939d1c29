#pragma once

// Hot reload of a plugin: what it created in the scenes and prefabs is taken out and kept as
// bytes in the binary object-tree format while the plugin's code is replaced, then put back.
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "torvu-core/pool/pool.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/serialization_context.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu {

class Scene;

struct ScriptState {
  usize index = 0;
  std::vector<u8> data;  // the slot under "Script"
};

struct NodeState {
  Handle<Node> node;
  // The whole node under "Node"; empty when only scripts were taken.
  std::vector<u8> data;
  std::vector<ScriptState> scripts;
  // Present exactly when the whole node was taken out: its slot waits for it.
  std::optional<Ticket<Node>> reservation;
  // Where the node hung before it was taken out; a failed reload links it there again.
  Handle<Node> former_parent;
};

struct SceneState {
  Handle<Scene> scene;  // none for a prefab's scene
  std::vector<NodeState> nodes;
  std::vector<u8> user_data;  // the graph's user data under "UserData"

  // Takes every node and script of `assembly_name` out of `graph`. None when there was nothing
  // of it; an error text when saving failed (whatever was taken by then is put back).
  static std::expected<std::optional<SceneState>, std::string> try_create_from_plugin(
      Handle<Scene> scene, Graph& graph, const std::shared_ptr<SerializationContext>& serialization_context,
      const ResourceManager& resource_manager, const std::shared_ptr<DynTypeConstructorContainer>& dyn_types,
      std::string_view assembly_name);

  // Puts the nodes and scripts back, in capture order. Nodes that cannot be read back are
  // dropped (their slots freed) so that no reservation is left behind; the first error is
  // returned after all were tried.
  // `relink` puts whole nodes back under their former parents (when undoing a failed reload).
  std::expected<void, std::string> restore(Graph& graph, const std::shared_ptr<SerializationContext>& context,
                                           const ResourceManager& resource_manager,
                                           const std::shared_ptr<DynTypeConstructorContainer>& dyn_types,
                                           bool relink = false);
};

namespace hotreload {
// A reading visitor over `bytes` with the registries on its blackboard.
std::expected<Visitor, std::string> make_reading_visitor(std::span<const u8> bytes,
                                                         const std::shared_ptr<SerializationContext>& context,
                                                         const ResourceManager& resource_manager,
                                                         const std::shared_ptr<DynTypeConstructorContainer>& dyn_types);
std::expected<void, std::string> deserialize_user_data(Graph& graph, std::span<const u8> bytes,
                                                       const std::shared_ptr<SerializationContext>& context,
                                                       const ResourceManager& resource_manager,
                                                       const std::shared_ptr<DynTypeConstructorContainer>& dyn_types);
}  // namespace hotreload

}  // namespace torvu
