#pragma once

// The container of one scene's nodes and of everything that lives exactly as long as them: the
// physics worlds, the sound context, the baked lightmap, timings, subscribers and the channels
// through which nodes report their changes.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/dyn_type.hpp"
#include "torvu-core/function_ref.hpp"
#include "torvu-graph/channel.hpp"
#include "torvu-graph/graph_event.hpp"
#include "torvu-graph/node_handle_map.hpp"
#include "torvu-graph/scene_graph.hpp"
#include "torvu-impl/scene/lightmap.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/node_container.hpp"
#include "torvu-impl/scene/physics_world.hpp"
#include "torvu-impl/scene/sound/context.hpp"

namespace torvu {

struct GraphPerformanceStatistics {
  std::chrono::nanoseconds hierarchical_properties_time{0};
  std::chrono::nanoseconds sync_time{0};
  PhysicsPerformanceStatistics physics;
  PhysicsPerformanceStatistics physics2d;
  std::chrono::nanoseconds sound_update_time{0};

  std::string debug(bool alternate = false) const;
};

using GraphEventBroadcasterOfNodes = GraphEventBroadcaster<Node>;

// How a subtree copy places each copy and what it adjusts on the way.
struct NodeCopyRules {
  // The handle the copy of `source` is put at in `destination`.
  std::function<Handle<Node>(Handle<Node> source, Graph& destination)> handle_for;
  // Before the copy is added to the destination.
  std::function<void(Handle<Node> source, Node& copy)> before_add = [](Handle<Node>, Node&) {};
  // Once the copy's children are in place.
  std::function<void(Handle<Node> source, Node& copy)> after_children = [](Handle<Node>, Node&) {};
};

class Graph final : public SceneGraph<Node> {
 public:
  // No root, an empty pool, new worlds and sound context, new channels, no subscribers.
  Graph();
  // Out of line: moving every pool, world and channel inline cost each unit that moves a graph.
  Graph(Graph&&) noexcept;
  Graph& operator=(Graph&&) noexcept;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  ~Graph() override;

  // A deep copy: an independent sound context, worlds rebuilt from the settings, the whole tree
  // from the root copied to the same handles with the handles inside it rewritten, and the
  // lightmap and user data remapped likewise. New channels, no subscribers, zero statistics.
  Graph clone() const;
  // The same, with the map of the copy (every copied handle maps to itself).
  std::pair<Graph, NodeHandleMap<Node>> clone_with_map() const;

  // ---- Fields ------------------------------------------------------------------------------------

  Handle<Node> root() const { return root_; }
  const NodePool& pool() const { return pool_; }
  NodePool& pool_mut() { return pool_; }

  PhysicsWorld physics;
  dim2::PhysicsWorld physics2d;
  SoundContext sound_context;
  GraphPerformanceStatistics performance_statistics;
  GraphEventBroadcasterOfNodes event_broadcaster;
  std::optional<Lightmap> lightmap;
  // Optional data of any registered dynamic type.
  DynTypeContainer user_data;

  const EngineMap<SceneNodeId, Handle<Node>>& instance_id_map() const { return instance_id_map_; }
  Handle<Node> find_by_instance_id(const SceneNodeId& id) const;

  // The receiving ends: node messages are consumed by `update`; script messages by the engine's
  // script processing.
  Receiver<NodeScriptMessage>& script_message_receiver() { return script_message_receiver_; }
  const NodeMessageSender& message_sender() const { return message_sender_; }
  const NodeScriptMessageSender& script_message_sender() const { return script_message_sender_; }

  // ---- Node access -----------------------------------------------------------------------------

  std::expected<const Node*, PoolError> try_get_node(Handle<Node> handle) const override {
    return pool_.try_borrow(handle);
  }
  std::expected<Node*, PoolError> try_get_node_mut(Handle<Node> handle) override {
    return pool_.try_borrow_mut(handle);
  }
  // A handle the caller knows to be live; a dead one stops the program.
  const Node& node(Handle<Node> handle) const;
  Node& node_mut(Handle<Node> handle);
  const Node& operator[](Handle<Node> handle) const { return node(handle); }
  Node& operator[](Handle<Node> handle) { return node_mut(handle); }
  // The node as exactly a T, or null (also for a dead handle).
  template <class T>
  const T* try_get_as(Handle<Node> handle) const {
    auto node = pool_.try_borrow(handle);
    return node ? (*node)->template cast<T>() : nullptr;
  }
  template <class T>
  T* try_get_as_mut(Handle<Node> handle) {
    auto node = pool_.try_borrow_mut(handle);
    return node ? (*node)->template cast<T>() : nullptr;
  }
  u32 node_count() const { return pool_.alive_count(); }

  // ---- Structural operations ------------------------------------------------------------------

  using SceneGraph<Node>::link_nodes;

  // Puts the node at the handle the pool would hand out next; it is linked under the root, or
  // becomes the root of an empty graph.
  Handle<Node> add_node(Node node);
  void add_node_at_handle(Node node, Handle<Node> handle) override;
  void remove_node(Handle<Node> handle) override;
  [[nodiscard]] LinkResult link_nodes(Handle<Node> child, Handle<Node> parent) override;
  void isolate_node(Handle<Node> handle) override;

  // ---- Copies -------------------------------------------------------------------------------------

  // Copies the subtree at `source_root` into `destination`, recording every source handle with
  // its copy's handle in `map`; returns the handle of the root's copy, which the caller links
  // where it belongs. Handles inside the copies still name the source nodes until remapped.
  Handle<Node> copy_node_raw(Handle<Node> source_root, Graph& destination, NodeHandleMap<Node>& map,
                             const NodeCopyRules& rules) const;
  // A copy at fresh handles of `destination` with the handles inside it remapped.
  Handle<Node> copy_node(Handle<Node> source_root, Graph& destination, NodeHandleMap<Node>& map) const;

  // ---- Per-step update ----------------------------------------------------------------------------

  // Applies queued node messages, recomputes the changed subtrees, synchronises every node into
  // the physics and sound worlds, steps the worlds and updates every globally enabled node.
  void update(glm::vec2 frame_size, f32 dt, GraphUpdateSwitches switches);
  void update_node(Handle<Node> handle, glm::vec2 frame_size, bool remove_dead_nodes, f32 dt);
  // The next `update` (run or suspended) leaves the global transforms of the subtree at
  // `subtree`, itself included, as they are, even where local transforms in it or above it
  // changed; the local-transform hooks still run. For a caller that recomputes the subtree
  // itself (update_global_transform_recursively) right after that update, when nothing the
  // update does reads those globals: no rigid bodies, colliders, joints or sounds in it.
  void defer_global_transforms_once(Handle<Node> subtree);
  // The record positions of the live nodes whose type has a `sync_native` of its own, lowest
  // first: the nodes the update's sync pass calls. Kept between calls, and brought up to date
  // with every slot's node, however it was put there.
  std::span<const u32> nodes_with_native_sync();

  // The three recursive recomputations: they need only the graph's parts.
  static void update_global_transform_recursively(NodePool& nodes, SoundContext& sound_context,
                                                  PhysicsWorld& physics, dim2::PhysicsWorld& physics2d,
                                                  Handle<Node> handle);
  // The global transforms of `handle` and of its ancestors up to `top` (or up to the root when
  // `top` is not among them), from the top down, each from its parent's current global transform
  // as the recursive recomputation would set it; their other descendants keep theirs.
  static void update_global_transforms_down_to(NodePool& nodes, SoundContext& sound_context, PhysicsWorld& physics,
                                               dim2::PhysicsWorld& physics2d, Handle<Node> top, Handle<Node> handle);
  static void update_visibility_recursively(NodePool& nodes, Handle<Node> handle);
  static void update_enabled_flag_recursively(NodePool& nodes, Handle<Node> handle);
  // Global transforms, then enabled flags, then visibility of the subtree.
  static void update_hierarchical_data_recursively(NodePool& nodes, SoundContext& sound_context,
                                                   PhysicsWorld& physics, dim2::PhysicsWorld& physics2d,
                                                   Handle<Node> handle);
  void update_hierarchical_data_for_descendants(Handle<Node> handle) {
    update_hierarchical_data_recursively(pool_, sound_context, physics, physics2d, handle);
  }

  // ---- Transform queries (computed from the live tree, nothing cached) ---------------------------

  glm::mat4 local_transform_no_scale(Handle<Node> handle) const;
  glm::mat4 global_transform_no_scale(Handle<Node> handle) const;
  glm::quat global_rotation(Handle<Node> handle) const;
  static glm::mat4 isometric_local_transform(const NodePool& nodes, Handle<Node> handle);
  static glm::mat4 isometric_global_transform(const NodePool& nodes, Handle<Node> handle);

  // ---- Texts -----------------------------------------------------------------------------------------

  // Appends the summary of the subtree at `handle`: one line per node and per script.
  void recursive_summary(usize depth, Handle<Node> handle, std::string& text) const;
  // The graph's structure text, a line break and the summary of the tree from the root.
  std::string debug(bool alternate = false) const;

  // ---- Prefabs ----------------------------------------------------------------------------------------

  // Makes a freshly read graph whole: connects the nodes, inherits prefab properties, brings
  // every prefab instance in step with its prefab and applies the lightmap.
  void resolve();

  // ---- Saving ----------------------------------------------------------------------------------------

  // The graph's saved part: "Root", "Pool", "SoundContext", "PhysicsWorld", "PhysicsWorld2D",
  // "Lightmap", "UserData". Reading requires an empty pool.
  VisitResult visit(std::string_view name, Visitor& visitor);

 private:
  friend struct Reflector<Graph>;
  friend class Scene;

  explicit Graph(std::tuple<NodeScriptMessageSender, Receiver<NodeScriptMessage>, NodeMessageSender,
                            Receiver<NodeMessage>>&& channels);
  // A node at the first record as the root (what a new scene starts with).
  void set_root_node(Node node);
  // The last step of resolving: a baked lightmap is applied to the meshes it names.
  void apply_lightmap_if_any();

  Handle<Node> root_;
  NodePool pool_;
  std::vector<Handle<Node>> traversal_stack_;
  NodeScriptMessageSender script_message_sender_;
  Receiver<NodeScriptMessage> script_message_receiver_;
  NodeMessageSender message_sender_;
  Receiver<NodeMessage> message_receiver_;
  EngineMap<SceneNodeId, Handle<Node>> instance_id_map_;
  // Scratch of the message phase, kept between updates so it allocates only while growing.
  std::vector<u8> update_flags_;
  std::vector<NodeMessage> message_batch_;
  std::vector<Handle<Node>> deferred_transform_roots_;
  // What each slot's node asks of the update, from its type and its lifetime, known by the stamp
  // of the node the slot held when last looked at: a node put in its slot in any way (a spawn, or
  // an assignment through `node_mut`) has another stamp. Its `Base` lives inside the object, so
  // the same node has it at the same place. The stamps sit in the pool's records, so that the
  // scans over the idle slots never reach the objects.
  struct SlotWork {
    u64 stamp = 0;
    const Base* base = nullptr;
    bool syncs = false;
    bool updates = false;
    bool hears_local_transform = false;
    // As of `lifetime_changes_seen_`.
    bool has_lifetime = false;

    bool knows(const Node& live) const { return stamp == live.stamp(); }
  };
  // Fills a slot's entry from its live node.
  static void learn_slot_work(SlotWork& work, const Node& node);
  // The entry of the slot at `index` when it knows `node` (which is there), or null.
  const SlotWork* known_work(u32 index, const Node& node) const {
    return index < slot_work_.size() && slot_work_[index].knows(node) ? &slot_work_[index] : nullptr;
  }
  // The parent of `node`, at `index`, through its entry's base when it has one: no virtual call.
  Handle<Node> parent_at(u32 index, const Node& node) const {
    const SlotWork* work = known_work(index, node);
    return work != nullptr ? work->base->parent() : node.parent();
  }
  // Reads the lifetimes of the known entries' nodes anew once any lifetime may have changed.
  void refresh_known_lifetimes();
  std::vector<SlotWork> slot_work_;
  std::vector<u32> native_sync_slots_;
  // An entry was brought up to date outside `nodes_with_native_sync`, which must list anew.
  bool native_sync_slots_stale_ = true;
  // `Base::lifetime_change_count` when the entries' lifetimes were last read.
  u64 lifetime_changes_seen_ = ~u64{0};
};

// Rewrites the node handles inside every copy listed in `map`.
void remap_handles(const NodeHandleMap<Node>& map, NodePool& pool);
// The handle the pool would give its next new object.
Handle<Node> next_free_handle(const NodePool& pool);

template <>
struct Reflector<Graph> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = "torvu_impl::scene::graph::Graph";
  static constexpr std::string_view assembly_name_text = "torvu-impl";
  static void fields_ref(const Graph& graph, FieldsRefCallback f);
  static void fields_mut(Graph& graph, FieldsMutCallback f);
  static std::optional<ReflectBox> try_clone_box(const Graph& graph);
  static void fmt(const Graph& graph, std::string& out, bool alternate) { out += graph.debug(alternate); }
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Graph)

}  // namespace torvu
