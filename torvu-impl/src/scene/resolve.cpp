// Resolving a freshly read graph: its nodes reconnected, prefab instances matched with their
// prefabs, inherited, completed and remapped.
#include "torvu-graph/prefab.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"

namespace torvu {

// Static hooks through which the prefab templates called from Graph::resolve read and edit this
// graph. They hold no state: nearly all forward to the node's base, the pool or the model. The
// exceptions are with_prefab, which takes a lock, and replace_with_type_of, which rebuilds a node.
template <>
struct PrefabTraits<Graph> {
  using Node = torvu::Node;
  using Resource = ModelResource;
  using Prefab = Model;

  static u32 record_count(const Graph& graph) { return graph.pool().record_count(); }
  static Handle<Node> handle_at(const Graph& graph, u32 index) { return graph.pool().handle_from_index(index); }
  static const std::optional<Resource>& resource(const Node& node) { return node.base().resource(); }
  static Handle<Node> original_handle(const Node& node) { return node.base().original_handle_in_resource(); }
  static void set_original_handle(Node& node, Handle<Node> handle) {
    node.base_mut().set_original_handle_in_resource(handle);
  }
  static bool is_instance_root(const Node& node) { return node.base().is_resource_instance_root(); }
  static Handle<Node> self_handle(const Node& node) { return node.base().self_handle(); }
  static std::string_view name(const Node& node) { return node.name(); }
  static TypeId object_type(const Node& node) { return node->reflect().type_id(); }

  // Calls `f` exactly once, with null when the resource is not loaded or its data is not a Model,
  // so `f` has to handle null. The resource stays locked until `f` returns; the pointer must not
  // be kept beyond that.
  static void with_prefab(const Resource& resource, FunctionRef<void(const Prefab*)> f) {
    auto guard = resource.untyped.lock();
    const ResourceState::Ok* loaded = guard->state.as_ok();
    const Prefab* model = nullptr;
    if (loaded != nullptr && loaded->data.get().reflect().type_id() == TypeId::of<Model>()) {
      model = static_cast<const Model*>(&loaded->data.get());
    }
    f(model);
  }
  static const Graph& prefab_graph(const Prefab& model) { return model.scene.graph; }
  static NodeMapping mapping(const Prefab& model) { return model.mapping; }
  static std::string_view kind_text(const Resource& resource) { return to_string(resource.kind()); }
  static bool same_resource(const Resource& a, const Resource& b) { return a == b; }

  // Gives an instance node the type and content of its prefab node while it keeps its own base and
  // its handle in the pool.
  static void replace_with_type_of(Graph& graph, Handle<Node> handle, const Node& prefab_node,
                                   std::span<const TypeId> ignored) {
    Node& instance = graph.node_mut(handle);
    // Copied out first, because the last assignment overwrites the whole node, base included.
    Base base = instance.base();
    Node copy = prefab_node.clone_box();
    // Done before the base is put back, so only the prefab's copy loses its modified marks; those
    // on the instance's own base are not touched here.
    mark_inheritable_properties_non_modified(ReflectMut::of(copy), ignored);
    copy.base_mut() = std::move(base);
    instance = std::move(copy);
  }
};

namespace resolve_cpp {

constexpr TypeId kUntypedResourceOnly[] = {TypeId::of<UntypedResource>()};
// Scene inheritance also skips navigation-mesh containers; no node of this build holds one.
constexpr TypeId kInheritanceIgnored[] = {TypeId::of<UntypedResource>()};

}  // namespace resolve_cpp

// The order of the steps matters: nodes are connected first, properties are inherited before
// hierarchical data is updated, and instance handles are remapped only once restore_integrity has
// returned the list of instances.
void Graph::resolve() {
  Log::info("Resolving graph...");
  for (auto [handle, node] : pool_.iter_with_handles()) {
    node.base_mut().on_connected_to_graph(handle, message_sender_, script_message_sender_);
  }
  // A node without a resource has no prefab to inherit from, so its properties all count as its
  // own. Nodes with a resource keep the marks they came with.
  for (Node& node : pool_) {
    if (!node.base().resource()) {
      mark_inheritable_properties_modified(ReflectMut::of(node), resolve_cpp::kUntypedResourceOnly);
    }
  }

  restore_original_handles_and_inherit_properties<Graph>(
      *this, resolve_cpp::kInheritanceIgnored, [](const Node& prefab, Node& instance) {
        instance.base_mut().set_inv_bind_pose_transform(prefab.base().inv_bind_pose_transform());
      });

  // A graph without a root skips this update.
  if (root_.is_some()) update_hierarchical_data_for_descendants(root_);

  const InstanceList<Graph> instances = restore_integrity<Graph>(
      *this, [](const ModelResource& resource, const Model& model, Handle<Node> prefab_node, Graph& graph) {
        // One map per copied prefab node: it ties the prefab's handles to the new ones and is
        // returned with the copy.
        NodeHandleMap<Node> map;
        const NodeCopyRules rules{
            [](Handle<Node>, Graph& destination) { return next_free_handle(destination.pool()); },
            [](Handle<Node>, Node&) {},
            [&](Handle<Node> source, Node& copy) { copy.set_inheritance_data(source, resource); },
        };
        const Handle<Node> copy = model.scene.graph.copy_node_raw(prefab_node, graph, map, rules);
        // Handles inside the copied nodes still refer to the prefab's graph until this runs, so it
        // has to follow the copy.
        remap_handles(map, graph.pool_mut());
        graph.update_hierarchical_data_for_descendants(copy);
        return std::pair(copy, std::move(map));
      });

  remap_instance_handles<Graph>(*this, instances, resolve_cpp::kUntypedResourceOnly);
  apply_lightmap_if_any();
  Log::info("Graph resolved successfully!");
}

void Graph::apply_lightmap_if_any() {
  if (!lightmap) return;
  apply_lightmap(
      *lightmap,
      [&](Handle<Node> handle) {
        // A handle that no longer borrows a node is reported as missing, which is kept apart from
        // a live node that is not a mesh.
        const auto node = pool_.try_borrow_mut(handle);
        if (!node) return LightmapNode::missing();
        if (Mesh* mesh = (*node)->cast<Mesh>()) return LightmapNode::mesh(*mesh);
        return LightmapNode::other();
      },
      material_lightmap_materials());
}

}  // namespace torvu
