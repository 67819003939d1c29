#pragma once

// Prefab data: a whole scene that other scenes instantiate, and how instance nodes find their
// counterparts in it. Models are loaded from native scene files, FBX and glTF files
// (resource/model/, resource/gltf/) and instantiated into scenes here.
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "torvu-graph/node_mapping.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

// Not `ResourceDataOf`: the scene is reflected but saved by hand.
class Model final : public ReflectedAs<Model, ResourceData> {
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

  // The scene in its object-tree layout, then the mapping. (An embedded model keeps its prefab
  // this way; a model from a file is saved as a reference by the resource manager.)
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  Uuid type_uuid() const override { return kTypeUuid; }
  // Writes the scene (region "Scene") to `path` as an object-tree file in the text encoding,
  // which the native scene loader reads back.
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }
  // A copy in which every node keeps its handle.
  std::unique_ptr<ResourceData> try_clone_box() const override { return std::make_unique<Model>(*this); }
  // The prefab link of each node: models that instance each other hold each other this way.
  void for_each_link(const std::function<void(const UntypedResource&)>& f) const override;

  TORVU_REFLECT(Model, "torvu_impl::resource::model::Model", "torvu-impl", reflect_doc(" See module docs."),
                TORVU_FIELD(mapping), TORVU_FIELD(scene))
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
// root is marked as the instance root. Node handles inside the copies are remapped; a handle to a
// node outside the prefab's tree is cleared with a warning. The instance's global state is
// computed. A prefab that is not loaded is logged as an error and yields the empty handle.
Handle<Node> instantiate_model(const ModelResource& model, Scene& scene, const InstantiationOptions& options = {});

extern template class ReflectedAs<Model, ResourceData>;

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Model)

}  // namespace torvu
