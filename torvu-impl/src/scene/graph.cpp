// The graph's structure: construction, the four structural operations, subtree copies and the
// remapping of the handles inside them, the whole-graph copy.
#include "torvu-impl/scene/graph.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/pivot.hpp"

namespace torvu {

namespace graph_cpp {

// Being noreturn, it lets callers dereference the borrowed node right after their check.
[[noreturn]] void panic_invalid_handle() { panic("The handle must be valid!"); }

// Resource references are never searched for node handles.
constexpr TypeId kUntypedResourceOnly[] = {TypeId::of<UntypedResource>()};
// Remapping also passes over local transforms: they hold no handles, and walking one through
// its field list costs more than the rest of a node together.
constexpr TypeId kRemapIgnored[] = {TypeId::of<UntypedResource>(), TypeId::of<Transform>()};

}  // namespace graph_cpp

Graph::Graph()
    : Graph([] {
        auto [script_sender, script_receiver] = make_channel<NodeScriptMessage>();
        auto [sender, receiver] = make_channel<NodeMessage>();
        return std::tuple(std::move(script_sender), std::move(script_receiver), std::move(sender),
                          std::move(receiver));
      }()) {}

Graph::Graph(Graph&&) noexcept = default;
Graph& Graph::operator=(Graph&&) noexcept = default;
Graph::~Graph() = default;

// The channels are made together so that the senders and receivers can be initialised as
// members.
Graph::Graph(std::tuple<NodeScriptMessageSender, Receiver<NodeScriptMessage>, NodeMessageSender,
                        Receiver<NodeMessage>>&& channels)
    : script_message_sender_(std::move(std::get<0>(channels))),
      script_message_receiver_(std::move(std::get<1>(channels))),
      message_sender_(std::move(std::get<2>(channels))),
      message_receiver_(std::move(std::get<3>(channels))) {}

Handle<Node> next_free_handle(const NodePool& pool) { return pool.next_handle(); }

const Node& Graph::node(Handle<Node> handle) const {
  auto found = pool_.try_borrow(handle);
  if (!found) graph_cpp::panic_invalid_handle();
  return **found;
}

Node& Graph::node_mut(Handle<Node> handle) {
  auto found = pool_.try_borrow_mut(handle);
  if (!found) graph_cpp::panic_invalid_handle();
  return **found;
}

// Returns NONE for an unknown id. If two nodes share an id, the map holds the one added last.
Handle<Node> Graph::find_by_instance_id(const SceneNodeId& id) const {
  const auto it = instance_id_map_.find(id);
  return it == instance_id_map_.end() ? Handle<Node>::NONE : it->second;
}

// ---- Structural operations --------------------------------------------------------------------

Handle<Node> Graph::add_node(Node node) {
  const Handle<Node> handle = pool_.next_handle();
  add_node_at_handle(std::move(node), handle);
  return handle;
}

void Graph::add_node_at_handle(Node node, Handle<Node> handle) {
  // The listed children are taken off the node first, because link_nodes below appends each of
  // them again; left in place they would be listed twice. The script count is also read before the
  // node is moved into the pool.
  std::vector<Handle<Node>> children = std::exchange(node.base_mut().children_, {});
  const usize script_count = node.base().scripts().size();
  auto placed = pool_.spawn_at_internal(handle.index(), handle.generation(), std::move(node));
  if (!placed) graph_cpp::panic_invalid_handle();

  if (root_.is_some()) {
    // A fresh node has no children yet, so this cannot make a cycle.
    (void)link_nodes(handle, root_);
  } else {
    // The first node added to a graph without a root becomes the root; later ones start directly
    // under it.
    root_ = handle;
  }
  for (const Handle<Node> child : children) {
    // A listed child that is an ancestor of the new node (the root, say) would close a loop.
    if (auto linked = link_nodes(child, handle); !linked) Log::err(linked.error().to_string());
  }
  event_broadcaster.broadcast(GraphEvent<Node>::node_added(handle));
  for (usize i = 0; i < script_count; ++i) {
    if (!script_message_sender_.send(NodeScriptMessage{NodeScriptMessage::InitScript{handle, i}})) {
      panic("Unable to send a script initialisation message: the graph's script channel is closed!");
    }
  }
  // The parameter was moved from, so the node is fetched again from the pool. From here on it
  // holds the graph's senders and can report its own changes.
  Node& added = node_mut(handle);
  added.base_mut().on_connected_to_graph(handle, message_sender_, script_message_sender_);
  instance_id_map_.insert_or_assign(added.base().instance_id(), handle);
}

LinkResult Graph::link_nodes(Handle<Node> child, Handle<Node> parent) {
  if (!pool_.is_valid_handle(child) || !pool_.is_valid_handle(parent)) graph_cpp::panic_invalid_handle();
  // Refuses to put a node under itself or one of its descendants, before anything has changed. In
  // a chain root, A, B, linking A under B fails, while linking B under the root moves it up.
  if (is_same_or_ancestor(child, parent)) return std::unexpected(LinkError{child, parent});
  // The child must leave its old parent first, or two nodes would list it. Its global transform
  // depends on the parent, so the change is reported once both sides of the link agree.
  isolate_node(child);
  node_mut(child).base_mut().parent_ = parent;
  node_mut(parent).base_mut().children_.push_back(child);
  if (!message_sender_.send(NodeMessage{child, NodeMessageKind::TransformChanged})) {
    panic("Unable to send a node message: the graph's message channel is closed!");
  }
  return {};
}

// Detaches a node from its parent but leaves its own children attached, so the whole subtree comes
// loose together. A node without a parent skips the list search and still gets its on_unlink call.
void Graph::isolate_node(Handle<Node> handle) {
  Node& node = node_mut(handle);
  const Handle<Node> parent = std::exchange(node.base_mut().parent_, Handle<Node>::NONE);
  if (auto parent_node = pool_.try_borrow_mut(parent)) {
    std::vector<Handle<Node>>& siblings = (*parent_node)->base_mut().children_;
    const auto it = std::find(siblings.begin(), siblings.end(), handle);
    if (it != siblings.end()) siblings.erase(it);
  }
  // The node is taken out of the pool so that on_unlink can receive the whole graph as mutable
  // while the node itself is being used. The ticket puts it back in its own slot, so the handle
  // remains good.
  auto [ticket, taken] = pool_.take_out(handle);
  taken->on_unlink(*this);
  pool_.put_back(std::move(ticket), std::move(taken));
}

// Unlinking first keeps the surviving parent from listing a freed child. The subtree is then freed
// parent first, with an explicit stack: a node with children A and B goes in the order node, B, A.
// The stack is a member shared between calls, so on_removed_from_graph must not remove further
// nodes.
void Graph::remove_node(Handle<Node> handle) {
  isolate_node(handle);
  traversal_stack_.clear();
  traversal_stack_.push_back(handle);
  while (!traversal_stack_.empty()) {
    const Handle<Node> current = traversal_stack_.back();
    traversal_stack_.pop_back();
    auto found = pool_.try_borrow(current);
    if (!found) graph_cpp::panic_invalid_handle();
    // The children must be noted before the free, which takes the list away with the node.
    for (const Handle<Node> child : (*found)->children()) traversal_stack_.push_back(child);
    Node removed = pool_.free(current);
    instance_id_map_.erase(removed.base().instance_id());
    removed->on_removed_from_graph(*this);
    event_broadcaster.broadcast(GraphEvent<Node>::node_removed(current));
  }
}

// Places the node in slot 0 with generation 1 and panics if the pool refuses. Unlike
// add_node_at_handle, it sends no script initialisation messages, broadcasts no event and does not
// relink the node's children.
void Graph::set_root_node(Node node) {
  const Handle<Node> handle(0, 1);
  auto placed = pool_.spawn_at_internal(handle.index(), handle.generation(), std::move(node));
  if (!placed) graph_cpp::panic_invalid_handle();
  root_ = handle;
  Node& root = node_mut(handle);
  root.base_mut().on_connected_to_graph(handle, message_sender_, script_message_sender_);
  instance_id_map_.insert_or_assign(root.base().instance_id(), handle);
}

// ---- Pivot building -------------------------------------------------------------------------

Handle<Node> PivotBuilder::build(Graph& graph) && {
  return graph.add_node(Node(Pivot(std::move(base_builder_).build_base())));
}

// ---- Subtree copies ------------------------------------------------------------------------------

Handle<Node> Graph::copy_node_raw(Handle<Node> source_root, Graph& destination, NodeHandleMap<Node>& map,
                                  const NodeCopyRules& rules) const {
  // One frame per node on the way down; copies are made in pre-order (so later handles follow
  // that order) and finished once all their children are in place.
  struct Frame {
    Handle<Node> source;
    Handle<Node> copy;
    usize next_child = 0;
  };
  const auto copy_one = [&](Handle<Node> source) -> Handle<Node> {
    auto found = pool_.try_borrow(source);
    if (!found) graph_cpp::panic_invalid_handle();
    Node copy = (*found)->clone_box();
    // The clone still names its relatives in the source graph. Without clearing them,
    // add_node_at_handle would try to link source handles in the destination. Other handles inside
    // the copy keep pointing at the source until remap_handles runs.
    copy.base_mut().children_.clear();
    copy.base_mut().parent_ = Handle<Node>::NONE;
    rules.before_add(source, copy);
    const Handle<Node> handle = rules.handle_for(source, destination);
    destination.add_node_at_handle(std::move(copy), handle);
    map.insert(source, handle);
    return handle;
  };

  // For a root R with children A and B, where A has a child C, copies are made in the order R, A,
  // C, B and finished in the order C, A, B, R.
  std::vector<Frame> stack;
  stack.push_back(Frame{source_root, copy_one(source_root)});
  Handle<Node> root_copy = stack.back().copy;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    // The children are fetched again on each round, so no span is held while nodes are added
    // below.
    const std::span<const Handle<Node>> children = node(frame.source).children();
    if (frame.next_child < children.size()) {
      const Handle<Node> child = children[frame.next_child++];
      const Handle<Node> parent_copy = frame.copy;
      const Handle<Node> child_copy = copy_one(child);
      // Adding the copy hung it under the destination's root; this moves it below the copy of its
      // real parent. A copy with no children yet cannot form a loop.
      if (child_copy.is_some()) (void)destination.link_nodes(child_copy, parent_copy);
      // The push may move the stack's storage, so the frame reference must not be used after it.
      stack.push_back(Frame{child, child_copy});
      continue;
    }
    rules.after_children(frame.source, destination.node_mut(frame.copy));
    stack.pop_back();
  }
  return root_copy;
}

Handle<Node> Graph::copy_node(Handle<Node> source_root, Graph& destination, NodeHandleMap<Node>& map) const {
  const NodeCopyRules rules{
      [](Handle<Node>, Graph& dest) { return dest.pool_.next_handle(); },
      [](Handle<Node>, Node&) {},
      [](Handle<Node>, Node&) {},
  };
  const Handle<Node> copy = copy_node_raw(source_root, destination, map, rules);
  // Remapping waits until the whole subtree is copied, because an early copy may refer to a node
  // that is copied later.
  remap_handles(map, destination.pool_);
  return copy;
}

// Visits the copies, not the sources. The map may therefore hold only copies that live in this
// pool; any other entry panics.
void remap_handles(const NodeHandleMap<Node>& map, NodePool& pool) {
  for (const auto& [source, copy] : map.inner()) {
    auto node = pool.try_borrow_mut(copy);
    if (!node) graph_cpp::panic_invalid_handle();
    map.remap_handles(**node, graph_cpp::kRemapIgnored);
  }
}

// Ties a node to its counterpart in a model resource. The instance root flag is cleared, so a
// caller that wants this node to be the root of the instance has to set it afterwards.
void Node::set_inheritance_data(Handle<Node> original_handle, std::optional<ModelResource> resource) {
  Base& base = base_mut();
  base.set_resource(std::move(resource));
  base.set_is_resource_instance_root(false);
  mark_inheritable_properties_non_modified(ReflectMut::of(*this), graph_cpp::kUntypedResourceOnly);
  base_mut().set_original_handle_in_resource(original_handle);
}

// ---- Whole-graph copy -------------------------------------------------------------------------------

std::pair<Graph, NodeHandleMap<Node>> Graph::clone_with_map() const {
  // The default constructor gives the copy message channels of its own, so its nodes do not report
  // to the source graph.
  Graph copy;
  copy.sound_context = sound_context.deep_clone();
  copy.physics = physics;
  copy.physics2d = physics2d;
  copy.user_data = user_data;

  NodeHandleMap<Node> map;
  if (root_.is_some()) {
    const NodeCopyRules rules{
        [](Handle<Node> source, Graph&) { return source; },
        [](Handle<Node>, Node&) {},
        [](Handle<Node>, Node&) {},
    };
    const Handle<Node> root_copy = copy_node_raw(root_, copy, map, rules);
    if (root_copy != copy.root_) panic("The copy of the source root must be the root of the copied graph!");
    remap_handles(map, copy.pool_);
  }

  if (lightmap) {
    Lightmap lightmap_copy = *lightmap;
    // The entries are rebuilt under the new handles. Those of nodes that were not reached from the
    // root are left out, while a light without a copy keeps its old handle.
    lightmap_copy.map.clear();
    for (const auto& [node, entries] : lightmap->map) {
      const std::optional<Handle<Node>> new_node = map.get(node);
      if (!new_node) continue;
      std::vector<LightmapEntry> remapped = entries;
      for (LightmapEntry& entry : remapped) {
        for (Handle<Node>& light : entry.lights) {
          if (const std::optional<Handle<Node>> new_light = map.get(light)) light = *new_light;
        }
      }
      lightmap_copy.map.emplace(*new_node, std::move(remapped));
    }
    copy.lightmap = std::move(lightmap_copy);
  }

  // User data lives outside the pool, so remap_handles did not reach it and its handles are
  // remapped here.
  if (DynType* data = copy.user_data.value()) {
    map.remap_handles_any(data->reflect_mut(), "UserData", graph_cpp::kUntypedResourceOnly);
  }
  return {std::move(copy), std::move(map)};
}

Graph Graph::clone() const { return std::move(clone_with_map().first); }

}  // namespace torvu
