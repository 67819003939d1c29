#pragma once

// Prefab data: a whole scene that other scenes instantiate, and how instance nodes find their
// counterparts in it. The model resource's loading and instantiation build on this.
#include <filesystem>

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

}  // namespace torvu
