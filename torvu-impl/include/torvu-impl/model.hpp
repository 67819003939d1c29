#pragma once

// Prefab data: a whole scene that other scenes instantiate, and how instance nodes find their
// counterparts in it. The model resource's loading and instantiation build on this.
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "torvu-graph/node_mapping.hpp"
#include "torvu-impl/scene.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

class Model final : public ResourceDataOf<Model> {
 public:
  static constexpr Uuid kTypeUuid = kModelTypeUuid;

  Model() = default;
  Model(Scene s, NodeMapping m) : scene(std::move(s)), mapping(m) {}
  // Copies keep every node handle (the one-to-one scene copy).
  Model(const Model& other);
  Model(Model&&) noexcept = default;
  Model& operator=(Model&&) noexcept = default;

  // A complete scene; its graph is the prefab graph.
  Scene scene;
  NodeMapping mapping = NodeMapping::UseNames;

  // The scene in its object-tree layout.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Model, "torvu_impl::resource::model::Model", "torvu-impl",
                reflect_doc(" Model is a prefab: a scene that other scenes instantiate."), TORVU_FIELD(mapping))
};

// How one prefab instance is made.
struct InstantiationOptions {
  // Replaces the local transform of the instance's root.
  std::optional<Transform> local_transform;
  // The instance ids of the copies, by prefab node; copies without an entry draw random ones.
  std::optional<std::unordered_map<Handle<Node>, SceneNodeId>> ids;
};

// Copies the prefab's whole tree into `scene` at fresh handles, below the scene's root: every copy
// links back to its prefab node and follows the prefab in every property; the copy of the prefab
// root is marked as the instance root. Node handles inside the copies are remapped and the
// instance's global state is computed. A prefab that is not loaded yields the empty handle.
Handle<Node> instantiate_model(const ModelResource& model, Scene& scene, const InstantiationOptions& options = {});

}  // namespace torvu
