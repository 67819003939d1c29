// The user interface: construction, copying, node access, tree edits, the registry and sending.
#include "torvu-ui/user_interface.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-resource/untyped_resource.hpp"
#include "torvu-ui/canvas.hpp"

namespace torvu {

namespace user_interface_cpp {

constexpr std::string_view kInvalidHandle = "The handle must be valid!";

// The text is kept in the object itself, so two interfaces with memory clipboards cannot paste
// from each other. Reading before the first write gives an empty string, not an error.
class MemoryClipboard final : public Clipboard {
 public:
  std::expected<std::string, std::string> get_text() override { return text_; }
  std::expected<void, std::string> set_text(std::string text) override {
    text_ = std::move(text);
    return {};
  }

 private:
  std::string text_;
};

std::mutex& opener_mutex() {
  static std::mutex mutex;
  return mutex;
}
// Returns a reference, so `opener_mutex` must be held while it is read or assigned. The static is
// created at first use, which lets a static initializer elsewhere set the opener before `main`.
ClipboardOpener& opener() {
  static ClipboardOpener value = &make_memory_clipboard;
  return value;
}

std::unique_ptr<Clipboard> open_clipboard() {
  // Only the pointer is copied under the lock. The opener runs after the unlock, so it may itself
  // call `set_clipboard_opener` without locking the mutex twice. A null opener leaves the
  // interface with a null clipboard.
  ClipboardOpener open;
  {
    std::lock_guard lock(opener_mutex());
    open = opener();
  }
  return open ? open() : nullptr;
}

// Shared with the source: resources and shared widget handles (a copied subtree keeps its menus).
constexpr TypeId kRemapIgnored[] = {TypeId::of<UntypedResource>(), TypeId::of<RcUiNodeHandle>()};

}  // namespace user_interface_cpp

using namespace user_interface_cpp;

std::unique_ptr<Clipboard> make_memory_clipboard() { return std::make_unique<MemoryClipboard>(); }

// Takes effect for interfaces built afterwards; existing ones keep the clipboard opened in their
// constructor.
void set_clipboard_opener(ClipboardOpener open) {
  std::lock_guard lock(opener_mutex());
  opener() = open;
}

// ---- Registry ----------------------------------------------------------------------------------

void WidgetMethodsRegistry::register_node(const UiNode& node) {
  // The handle is read from the widget, so it must be set before registering, as
  // `add_node_at_handle` does.
  const Widget& w = node.widget();
  const Handle<UiNode> h = w.handle;
  // `insert` runs only when the flag is set, and its `second` is false for a handle already
  // present. Registering a widget twice with only `need_update` on thus gives one `on_update`
  // entry and one warning.
  if (w.preview_messages && !preview_message.insert(h).second) {
    Log::warn(fmt::format("Widget {} `preview_message` method is already registered!", h));
  }
  if (w.handle_os_events && !handle_os_event.insert(h).second) {
    Log::warn(fmt::format("Widget {} `handle_os_event` method is already registered!", h));
  }
  if (w.need_update && !on_update.insert(h).second) {
    Log::warn(fmt::format("Widget {} `on_update` method is already registered!", h));
  }
}

void WidgetMethodsRegistry::unregister(Handle<UiNode> handle) {
  preview_message.erase(handle);
  on_update.erase(handle);
  handle_os_event.erase(handle);
}

// ---- Construction ------------------------------------------------------------------------------

UserInterface::UserInterface(glm::vec2 size) : UserInterface(make_channel<UiMessage>(), size) {}

UserInterface::UserInterface(std::pair<UiMessageSender, Receiver<UiMessage>> channel, glm::vec2 size)
    : UserInterface(std::move(channel.first), std::move(channel.second), size) {}

UserInterface::UserInterface(UiMessageSender sender, Receiver<UiMessage> receiver, glm::vec2 size)
    : UserInterface(std::move(sender), std::move(receiver), size, make_channel<LayoutEvent>()) {}

UserInterface::UserInterface(UiMessageSender sender, Receiver<UiMessage> receiver, glm::vec2 size,
                             std::pair<LayoutEventSender, Receiver<LayoutEvent>> layout_channel)
    : screen_size(size),
      drawing_context(default_style().resource),
      style(default_style().resource),
      default_font(built_in_font().resource),
      sender_(std::move(sender)),
      receiver_(std::move(receiver)),
      layout_events_sender_(std::move(layout_channel.first)),
      layout_events_receiver_(std::move(layout_channel.second)) {
  clipboard = open_clipboard();
  Canvas root(WidgetBuilder().build_with_style(style));
  // `next_handle` names the slot to be filled next without filling it, so no other node may be
  // added before `add_node_at_handle` uses the handle.
  const Handle<UiNode> handle = nodes_.next_handle();
  add_node_at_handle(UiNode(std::move(root)), handle);
  // Set only after the insertion, because `add_node_at_handle` links a new node under the root
  // canvas when there is one. Set earlier, it would have the root linked under itself, which is
  // refused and logged as an error.
  root_canvas = handle;
  keyboard_focus_node = handle;
}

// The nodes go into the same slots with the same generations, so a handle held by a widget or a
// field names the matching node in the copy. The message channel, the layout channel and the
// clipboard are new ones from the delegated constructor, not the source's.
UserInterface::UserInterface(const UserInterface& other)
    : UserInterface(other.screen_size) {
  // The fresh root made by the delegated constructor gives way to the copied pool.
  nodes_ = UiNodePool();
  methods_registry = WidgetMethodsRegistry();
  for (auto [handle, node] : other.nodes_.iter_with_handles()) {
    UiNode copy = node.clone_boxed();
    // Layout changes of the clone must reach this interface's channel, not that of the source.
    copy.widget_mut().layout_events_sender = layout_events_sender_;
    // Slot and generation come from the source instead of `next_handle`, because gaps in its pool
    // must stay gaps here. With live nodes in slots 0 and 2, the copy fills 0 and 2, not 0 and 1.
    if (!nodes_.spawn_at_internal(handle.index(), handle.generation(), std::move(copy))) panic(kInvalidHandle);
  }
  drawing_context.render_data = other.drawing_context.render_data;
  drawing_context.transform_stack = other.drawing_context.transform_stack;
  drawing_context.opacity_stack = other.drawing_context.opacity_stack;
  drawing_context.triangles_to_commit = other.drawing_context.triangles_to_commit;
  drawing_context.elapsed_time = other.drawing_context.elapsed_time;
  visual_debug = other.visual_debug;
  root_canvas = other.root_canvas;
  picked_node = other.picked_node;
  prev_picked_node = other.prev_picked_node;
  captured_node = other.captured_node;
  keyboard_focus_node = other.keyboard_focus_node;
  cursor_position = other.cursor_position;
  stack_ = other.stack_;
  picking_stack = other.picking_stack;
  bubble_queue_ = other.bubble_queue_;
  drag_context = other.drag_context;
  mouse_state = other.mouse_state;
  keyboard_modifiers = other.keyboard_modifiers;
  cursor_icon = other.cursor_icon;
  active_tooltip = other.active_tooltip;
  methods_registry = other.methods_registry;
  z_index_update_set = other.z_index_update_set;
  default_font = other.default_font;
  double_click_entries = other.double_click_entries;
  double_click_time_slice = other.double_click_time_slice;
  tooltip_appear_delay = other.tooltip_appear_delay;
  need_render = other.need_render;
  user_data = other.user_data;
}

UserInterface::~UserInterface() = default;

std::unique_ptr<ResourceData> UserInterface::try_clone_box() const { return std::make_unique<UserInterface>(*this); }

// ---- Nodes -------------------------------------------------------------------------------------

const UiNode& UserInterface::node(Handle<UiNode> handle) const {
  auto found = nodes_.try_borrow(handle);
  if (!found) panic(kInvalidHandle);
  return **found;
}

UiNode& UserInterface::node_mut(Handle<UiNode> handle) {
  auto found = nodes_.try_borrow_mut(handle);
  if (!found) panic(kInvalidHandle);
  return **found;
}

// A failed borrow becomes null and its reason is dropped; `try_get_node` keeps the reason, and
// `node` panics instead.
const UiNode* UserInterface::try_get(Handle<UiNode> handle) const {
  auto found = nodes_.try_borrow(handle);
  return found ? *found : nullptr;
}

UiNode* UserInterface::try_get_mut(Handle<UiNode> handle) {
  auto found = nodes_.try_borrow_mut(handle);
  return found ? *found : nullptr;
}

std::expected<const UiNode*, PoolError> UserInterface::try_get_node(Handle<UiNode> handle) const {
  return nodes_.try_borrow(handle);
}

std::expected<UiNode*, PoolError> UserInterface::try_get_node_mut(Handle<UiNode> handle) {
  return nodes_.try_borrow_mut(handle);
}

Handle<UiNode> UserInterface::add_node(UiNode node) {
  const Handle<UiNode> handle = nodes_.next_handle();
  add_node_at_handle(std::move(node), handle);
  return handle;
}

// ---- Tree edits --------------------------------------------------------------------------------

void UserInterface::add_node_at_handle(UiNode node, Handle<UiNode> handle) {
  // The child list is taken off the node and built again by `link_nodes`, which adds each child
  // itself. Left in place, it would make each child appear twice.
  std::vector<Handle<UiNode>> children = std::move(node.widget_mut().children);
  node.widget_mut().children.clear();
  node.widget().invalidate_layout();

  if (!nodes_.spawn_at_internal(handle.index(), handle.generation(), std::move(node))) panic(kInvalidHandle);

  // False while the constructor adds the root canvas, which therefore stays without a parent.
  if (root_canvas.is_some()) {
    if (auto linked = link_nodes(handle, root_canvas); !linked) Log::err(linked.error().to_string());
  }
  for (const Handle<UiNode> child : children) {
    if (auto linked = link_nodes(handle == child ? Handle<UiNode>::NONE : child, handle); !linked) {
      Log::err(linked.error().to_string());
    }
  }

  UiNode& inserted = node_mut(handle);
  Widget& w = inserted.widget_mut();
  w.layout_events_sender = layout_events_sender_;
  w.handle = handle;
  methods_registry.register_node(inserted);
  w.invalidate_layout();
  w.notify_z_index_changed();
  (void)layout_events_sender_.send(LayoutEvent{LayoutEventKind::VisibilityChanged, handle});
}

LinkResult UserInterface::link_nodes(Handle<UiNode> child, Handle<UiNode> parent) {
  return link_nodes_ex(child, parent, false);
}

// Moves a node as well as linking a new one. Dead handles panic, while a link that would form a
// loop is returned as an error before anything has changed.
LinkResult UserInterface::link_nodes_ex(Handle<UiNode> child, Handle<UiNode> parent, bool in_front) {
  if (!nodes_.is_valid_handle(child) || !nodes_.is_valid_handle(parent)) panic(kInvalidHandle);
  // Linking under itself or under a descendant would cut the subtree off the tree into a loop.
  if (is_same_or_ancestor(child, parent)) return std::unexpected(LinkError{child, parent});
  // Has to come before `parent` is set, since `isolate_node` reads that field to find the list to
  // leave and then clears it. Linking under the same parent again can change the child's place
  // among its siblings.
  isolate_node(child);
  node_mut(child).widget_mut().parent = parent;
  node_mut(parent).widget_mut().add_child(child, in_front);
  return {};
}

// The node and its subtree stay in the pool, but it is not put under the root canvas. A node
// without a parent is left as it is.
void UserInterface::isolate_node(Handle<UiNode> handle) {
  auto found = nodes_.try_borrow_mut(handle);
  if (!found) pool_detail::panic_with(found.error());
  Widget& w = (*found)->widget_mut();
  const Handle<UiNode> parent = w.parent;
  if (parent.is_none()) return;
  w.parent = Handle<UiNode>::NONE;
  node_mut(parent).widget_mut().remove_child(handle);
}

// Children are copied before their parent, so they are live when `add_node_at_handle` links them;
// until then their copies hang under the root canvas. Other handles inside the copied widgets
// still name the originals until `remap_handles` is run with the filled `map`.
Handle<UiNode> UserInterface::copy_node_recursive(Handle<UiNode> handle, NodeHandleMap<UiNode>& map) {
  auto found = nodes_.try_borrow(handle);
  if (!found) pool_detail::panic_with(found.error());
  UiNode copy = (*found)->clone_boxed();
  copy.widget_mut().id = Uuid::new_v4();
  // Copied out of the pool, because the recursion adds nodes and `found` should not be used after
  // that.
  const std::vector<Handle<UiNode>> children = (*found)->widget().children;
  std::vector<Handle<UiNode>> copies;
  copies.reserve(children.size());
  for (const Handle<UiNode> child : children) copies.push_back(copy_node_recursive(child, map));
  copy.widget_mut().set_children(std::move(copies));
  // Asked for only after the recursion. Taken earlier, the handle would name the slot that the
  // first copied descendant fills.
  const Handle<UiNode> copy_handle = nodes_.next_handle();
  add_node_at_handle(std::move(copy), copy_handle);
  map.insert(handle, copy_handle);
  return copy_handle;
}

// Needs the finished map, so it runs after the whole subtree is copied. If node 5 was copied as
// 12, a handle to 5 inside a copy becomes 12, while a handle to an uncopied node 3 stays 3 and is
// logged.
void UserInterface::remap_handles(const NodeHandleMap<UiNode>& map) {
  for (const auto& [source, copy] : map.inner()) {
    UiNode& node = node_mut(copy);
    const std::string name(node.name());
    // A handle to a node outside the copied subtree still names that node here: it is kept.
    const auto lookup = [&](ErasedHandle old) -> std::optional<ErasedHandle> {
      if (const auto mapped = map.get(Handle<UiNode>(old))) return mapped->to_erased();
      Log::warn(fmt::format("Failed to remap handle {} of node {}!", old, name));
      return old;
    };
    node_handle_map_detail::remap_handles_any(ReflectMut::of(node), name, kRemapIgnored,
                                              {TypeId::of<Handle<UiNode>>(), TypeId::of<UiNode>()}, lookup);
  }
}

void UserInterface::recursive_summary(usize depth, Handle<UiNode> handle, std::string& out) const {
  // Iterative: a damaged tree cannot exhaust the stack.
  std::vector<std::pair<usize, Handle<UiNode>>> pending{{depth, handle}};
  // A sound tree visits a pool record at most once, so a count past `record_count()` means a loop.
  // With 10 records the walk stops after 11 nodes at the latest.
  usize visited = 0;
  while (!pending.empty() && visited <= nodes_.record_count()) {
    const auto [level, h] = pending.back();
    pending.pop_back();
    ++visited;
    out.append(level * 2, ' ');
    const UiNode* node = try_get(h);
    if (node == nullptr) {
      out += fmt::format("{}: Failed to get\n", h);
      continue;
    }
    out += node->object().summary();
    out += '\n';
    const auto& children = node->widget().children;
    // Pushed last to first, so the first child is on top and is printed right after its parent,
    // with its whole subtree before the next sibling.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(level + 1, *it);
  }
}

void UserInterface::push_picking_restriction(RestrictionEntry entry) {
  if (!picking_stack.empty() && picking_stack.back().handle == entry.handle) {
    panic(fmt::format("assertion `left != right` failed: the picking restriction {} is already on top", entry.handle));
  }
  picking_stack.push_back(entry);
}

// Searches from the bottom and erases one entry: removing a from [a, b, a] leaves [b, a]. Without
// a match nothing changes.
void UserInterface::remove_picking_restriction(Handle<UiNode> handle) {
  const auto it = std::find_if(picking_stack.begin(), picking_stack.end(),
                               [&](const RestrictionEntry& e) { return e.handle == handle; });
  if (it != picking_stack.end()) picking_stack.erase(it);
}

// `f` gets the node while it is out of the pool, so it can change the node and the interface
// together. Nested calls finish in reverse order, which is why `pop_back` removes the right
// handle. A removal noted for the node meanwhile is carried out once it is back.
void UserInterface::with_taken_out(Handle<UiNode> handle, FunctionRef<void(UiNode&)> f) {
  auto [ticket, taken] = nodes_.take_out(handle);
  taken_out_.push_back(handle);
  f(taken);
  taken_out_.pop_back();
  nodes_.put_back(std::move(ticket), std::move(taken));
  const auto pending = std::find(removal_after_put_back_.begin(), removal_after_put_back_.end(), handle);
  if (pending == removal_after_put_back_.end()) return;
  // Erased before the removal, so that the request is carried out once and not found again by a
  // later call.
  removal_after_put_back_.erase(pending);
  // Its parent went before it.
  node_mut(handle).widget_mut().parent = Handle<UiNode>::NONE;
  remove_node(handle);
}

// ---- Sending -----------------------------------------------------------------------------------

void UserInterface::send_message(UiMessage message) const {
  if (!sender_.send(std::move(message))) panic("called `Result::unwrap()` on an `Err` value");
}

void UserInterface::try_send_response(const UiMessage& message) const {
  if (auto answer = message.response()) send_message(std::move(*answer));
}

template class ReflectedAs<UserInterface, ResourceData>;

}  // namespace torvu
