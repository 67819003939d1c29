/*
 * Keeps a loaded scene as a prefab and copies its node tree into other scenes. Instantiation locks
 * the model resource, copies the tree from the prefab's root while a map collects the source and
 * copy handles, then unlocks and uses that map to fix up handles in the destination graph. Saving
 * writes the scene out as text.
 */
#include "torvu-impl/scene/model.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visitor_file.hpp"

namespace torvu {

Model::Model(const Model& other) : scene(std::move(other.scene.clone_one_to_one().first)), mapping(other.mapping) {}

VisitResult Model::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(scene.visit(visitor));
  return torvu::visit("Mapping", mapping, visitor);
}

// Runs once per node that has a resource, so a prefab that several nodes came from is passed to f
// several times.
void Model::for_each_link(const std::function<void(const UntypedResource&)>& f) const {
  for (const Node& node : scene.graph.pool()) {
    if (const auto& prefab = node.base().resource()) f(prefab->untyped);
  }
}

std::expected<void, io::FileError> Model::save(const std::filesystem::path& path) {
  Visitor visitor;
  // The scene is serialized in memory first, so a failure there returns before the file is
  // written. The mapping is not part of the saved file.
  VisitResult written = scene.visit(visitor);
  if (written) written = save_ascii_to_file(visitor, path);
  if (!written) return std::unexpected(io::FileError::custom(written.error().to_string()));
  return {};
}

Handle<Node> instantiate_model(const ModelResource& model, Scene& scene, const InstantiationOptions& options) {
  auto guard = model.untyped.lock();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Model>()) {
    // There is no prefab to copy; the caller gets no instance.
    guard.unlock();
    Log::err(fmt::format("Instantiating a model from a resource that is not loaded: {}", model.debug()));
    return Handle<Node>::NONE;
  }
  // This reference points into the resource's data, so the lock has to stay held until the copy is
  // done.
  const Graph& prefab = static_cast<const Model&>(loaded->data.get()).scene.graph;
  if (prefab.root().is_none()) return Handle<Node>::NONE;

  NodeHandleMap<Node> map;
  const NodeCopyRules rules{
      [](Handle<Node>, Graph& destination) { return next_free_handle(destination.pool()); },
      [&](Handle<Node> source, Node& copy) {
        // Only the root takes the caller's transform; its descendants keep the local transforms
        // they have in the prefab.
        if (source == prefab.root() && options.local_transform) {
          copy.base_mut().set_local_transform(*options.local_transform);
        }
        copy.base_mut().set_instance_id(SceneNodeId::new_v4());
        if (!options.ids) return;
        // The ids are keyed by the prefab's handles, not those of the copies. A node without an
        // entry keeps the random id set above.
        if (const auto id = options.ids->find(source); id != options.ids->end()) {
          copy.base_mut().set_instance_id(id->second);
        } else {
          Log::warn(fmt::format("No id specified for node {}! Random id will be used.", source));
        }
      },
      [&](Handle<Node> source, Node& copy) { copy.set_inheritance_data(source, model); },
  };
  const Handle<Node> root = prefab.copy_node_raw(prefab.root(), scene.graph, map, rules);
  guard.unlock();
  scene.graph.node_mut(root).base_mut().set_is_resource_instance_root(true);
  // Needs the map completed by the copy, and comes before the hierarchical data is updated from
  // the new root down.
  remap_handles(map, scene.graph.pool_mut());
  scene.graph.update_hierarchical_data_for_descendants(root);
  return root;
}

template class ReflectedAs<Model, ResourceData>;

}  // namespace torvu
