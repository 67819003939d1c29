// Removing widgets, copying subtrees (bounded, and from one user interface into another) and
// resolving prefab instances after loading.
#include <algorithm>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-graph/prefab.hpp"
#include "torvu-resource/untyped_resource.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

template <>
struct PrefabTraits<UserInterface> {
  using Node = UiNode;
  using Resource = UiResource;
  using Prefab = UserInterface;

  static u32 record_count(const UserInterface& ui) { return ui.nodes().record_count(); }
  static Handle<UiNode> handle_at(const UserInterface& ui, u32 index) { return ui.nodes().handle_from_index(index); }
  static const std::optional<Resource>& resource(const UiNode& node) { return node.widget().resource; }
  static Handle<UiNode> original_handle(const UiNode& node) { return node.widget().original_handle_in_resource; }
  static void set_original_handle(UiNode& node, Handle<UiNode> handle) {
    node.widget_mut().original_handle_in_resource = handle;
  }
  static bool is_instance_root(const UiNode& node) { return node.widget().is_resource_instance_root; }
  static Handle<UiNode> self_handle(const UiNode& node) { return node.widget().handle; }
  static std::string_view name(const UiNode& node) { return node.name(); }
  static TypeId object_type(const UiNode& node) { return node->reflect().type_id(); }

  // Calls `f` once, with null when the resource is not loaded or holds something other than a user
  // interface. The resource stays locked during the call, so the pointer must not be kept after
  // `f` returns.
  static void with_prefab(const Resource& resource, FunctionRef<void(const Prefab*)> f) {
    auto guard = resource.untyped.lock();
    const ResourceState::Ok* loaded = guard->state.as_ok();
    const Prefab* ui = nullptr;
    // The type is compared first because the static_cast below does no check of its own.
    if (loaded != nullptr && loaded->data.get().reflect().type_id() == TypeId::of<UserInterface>()) {
      ui = static_cast<const UserInterface*>(&loaded->data.get());
    }
    f(ui);
  }
  static const UserInterface& prefab_graph(const Prefab& ui) { return ui; }
  static NodeMapping mapping(const Prefab&) { return NodeMapping::UseHandles; }
  static std::string_view kind_text(const Resource& resource) { return to_string(resource.kind()); }
  static bool same_resource(const Resource& a, const Resource& b) { return a == b; }

  // Rebuilds the instance node from the prefab's node but keeps the instance's own Widget, and
  // with it the tree links, handle and prefab link stored there.
  static void replace_with_type_of(UserInterface& ui, Handle<UiNode> handle, const UiNode& prefab_node,
                                   std::span<const TypeId> ignored) {
    UiNode& instance = ui.node_mut(handle);
    Widget base = instance.widget();
    UiNode copy = prefab_node.clone_boxed();
    // Must run before the saved Widget is moved in. At this point it marks the values cloned from
    // the prefab; afterwards it would also reach the instance's own Widget and lose its record of
    // modified properties.
    mark_inheritable_properties_non_modified(ReflectMut::of(copy), ignored);
    copy.widget_mut() = std::move(base);
    instance = std::move(copy);
  }
};

namespace ui_removal_cpp {

constexpr usize kCopyLimit = 30;
// Resources and shared widget handles are shared with the prefab and other copies: never rewritten.
constexpr TypeId kRemovalIgnored[] = {TypeId::of<UntypedResource>(), TypeId::of<RcUiNodeHandle>()};

// The prefab link of a copy of `source` from the prefab `resource`.
void set_inheritance_data(UiNode& copy, Handle<UiNode> source, const UiResource& resource) {
  Widget& w = copy.widget_mut();
  w.resource = resource;
  w.is_resource_instance_root = false;
  mark_inheritable_properties_non_modified(ReflectMut::of(copy), kRemovalIgnored);
  copy.widget_mut().original_handle_in_resource = source;
}

}  // namespace ui_removal_cpp

using namespace ui_removal_cpp;

// Gives the entry of each button its full time slice again and a count of zero, so clicks made on
// a removed widget do not count towards a double click on whatever is picked next.
void UserInterface::reset_double_clicks() {
  for (auto& [button, entry] : double_click_entries) {
    entry.timer = double_click_time_slice;
    entry.click_count = 0;
  }
}

// Removes the node and its subtree with an explicit stack instead of recursion. A parent goes
// before its children, and the last child goes first: A with children B and C is removed as A, C,
// B. An invalid handle panics.
void UserInterface::remove_node(Handle<UiNode> handle) {
  // Detaches the root of the subtree first, so that no surviving parent keeps a freed handle in
  // its child list.
  isolate_node(handle);
  const UiMessageSender removal_sender = sender_;
  std::vector<Handle<UiNode>> pending{handle};
  while (!pending.empty()) {
    const Handle<UiNode> h = pending.back();
    pending.pop_back();
    // The handles the interface holds are cleared before the taken-out check below, so they are
    // dropped even for a node whose removal is put off.
    if (prev_picked_node == h) prev_picked_node = Handle<UiNode>::NONE;
    if (picked_node == h) {
      picked_node = Handle<UiNode>::NONE;
      reset_double_clicks();
    }
    if (captured_node == h) captured_node = Handle<UiNode>::NONE;
    if (keyboard_focus_node == h) keyboard_focus_node = Handle<UiNode>::NONE;
    // Every entry: one left behind would name a dead node and, with `stop`, block picking for good.
    std::erase_if(picking_stack, [&](const RestrictionEntry& e) { return e.handle == h; });
    if (std::find(taken_out_.begin(), taken_out_.end(), h) != taken_out_.end()) {
      // Its own hook is running (it removed an ancestor of its own): it goes once it is back.
      removal_after_put_back_.push_back(h);
      continue;
    }
    auto found = nodes_.try_borrow_mut(h);
    if (!found) pool_detail::panic_with(found.error());
    UiNode& n = **found;
    // The children must be queued before the node is freed, as its child list goes with it. A node
    // that is put off skips this step, so its children are left for the later removal too.
    for (const Handle<UiNode> child : n.widget().children) pending.push_back(child);
    // The hook runs while the node is still in the pool and its children have not been freed yet.
    n->on_remove(removal_sender);
    methods_registry.unregister(h);
    UiNode removed = nodes_.free(h);
    (void)removed;
  }
}

// Handles inside the copies still name the source nodes until remap_handles runs, which needs the
// complete map and so comes last.
Handle<UiNode> UserInterface::copy_node_with_limit(Handle<UiNode> handle) {
  NodeHandleMap<UiNode> map;
  usize counter = 0;
  const Handle<UiNode> copy = copy_node_recursive_with_limit(handle, map, counter);
  remap_handles(map);
  return copy;
}

// Copies children before their parent and returns NONE once the limit is reached or when the
// handle is dead.
Handle<UiNode> UserInterface::copy_node_recursive_with_limit(Handle<UiNode> handle, NodeHandleMap<UiNode>& map,
                                                             usize& counter) {
  if (counter >= kCopyLimit) return Handle<UiNode>::NONE;
  const UiNode* source = try_get(handle);
  if (source == nullptr) return Handle<UiNode>::NONE;
  UiNode copy = source->clone_boxed();
  copy.widget_mut().id = Uuid::new_v4();
  // Taken by value, because the recursion adds nodes to the same pool that holds `source`;
  // `source` is not read after this line.
  const std::vector<Handle<UiNode>> children = source->widget().children;
  std::vector<Handle<UiNode>> copies;
  for (const Handle<UiNode> child : children) {
    const Handle<UiNode> child_copy = copy_node_recursive_with_limit(child, map, counter);
    // The first child that yields no copy ends the loop, so its later siblings are left out as
    // well.
    if (child_copy.is_none()) break;
    copies.push_back(child_copy);
  }
  copy.widget_mut().set_children(std::move(copies));
  // Asked for after the children have been added, since their copies take handles from the same
  // pool.
  const Handle<UiNode> copy_handle = nodes_.next_handle();
  add_node_at_handle(std::move(copy), copy_handle);
  map.insert(handle, copy_handle);
  // Counts finished copies, so a parent is counted after its children. A root with 35 leaf
  // children gets copies of the first 30, the 31st is refused, and the root itself is still added,
  // making 31 nodes.
  ++counter;
  return copy_handle;
}

// Copies a whole subtree without a limit, and panics on a dead handle where the limited copy
// returns NONE. The caller must remap handles afterwards with the filled map.
Handle<UiNode> UserInterface::copy_node_to_recursive(const UserInterface& source, Handle<UiNode> handle,
                                                     UserInterface& destination, NodeHandleMap<UiNode>& map,
                                                     FunctionRef<void(Handle<UiNode>, UiNode&)> callback) {
  auto found = source.nodes_.try_borrow(handle);
  if (!found) pool_detail::panic_with(found.error());
  const std::vector<Handle<UiNode>> children = (*found)->widget().children;
  UiNode copy = (*found)->clone_boxed();
  // These links name nodes of the source interface and would mean nothing, or some other node, in
  // the destination. They are rebuilt by link_nodes below.
  copy.widget_mut().children.clear();
  copy.widget_mut().parent = Handle<UiNode>::NONE;
  copy.widget_mut().id = Uuid::new_v4();
  const Handle<UiNode> copy_handle = destination.nodes_.next_handle();
  destination.add_node_at_handle(std::move(copy), copy_handle);
  for (const Handle<UiNode> child : children) {
    const Handle<UiNode> child_copy = copy_node_to_recursive(source, child, destination, map, callback);
    if (auto linked = destination.link_nodes(child_copy, copy_handle); !linked) Log::err(linked.error().to_string());
  }
  map.insert(handle, copy_handle);
  // By now the copy's children are linked and its map entry exists. The callback runs for
  // descendants before it runs for their parent.
  callback(handle, destination.node_mut(copy_handle));
  return copy_handle;
}

// The order matters: handles are set first because PrefabTraits reads them back through
// self_handle, properties are inherited next, nodes are then copied in from prefabs, and handles
// are remapped last with the list of instances that step returns.
void UserInterface::resolve() {
  for (auto [handle, n] : nodes_.iter_with_handles()) {
    Widget& w = n.widget_mut();
    w.handle = handle;
    w.layout_events_sender = layout_events_sender_;
    w.invalidate_layout();
    w.notify_z_index_changed();
  }
  restore_original_handles_and_inherit_properties<UserInterface>(*this, kRemovalIgnored,
                                                                 [](const UiNode&, UiNode&) {});
  if (nodes_.is_valid_handle(root_canvas)) {
    update_visual_transform(root_canvas);
    update_global_visibility(root_canvas);
  }
  const InstanceList<UserInterface> instances = restore_integrity<UserInterface>(
      *this, [](const UiResource& resource, const UserInterface& prefab, Handle<UiNode> prefab_node,
                UserInterface& ui) {
        // One map per copied subtree: it first fixes the handles inside that copy, then goes back
        // to restore_integrity along with the new root.
        NodeHandleMap<UiNode> map;
        const Handle<UiNode> copy =
            copy_node_to_recursive(prefab, prefab_node, ui, map, [&](Handle<UiNode> source, UiNode& node) {
              set_inheritance_data(node, source, resource);
            });
        ui.remap_handles(map);
        return std::pair(copy, std::move(map));
      });
  remap_instance_handles<UserInterface>(*this, instances, kRemovalIgnored);
}

}  // namespace torvu
