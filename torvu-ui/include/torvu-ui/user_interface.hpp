#pragma once

// The root object of one retained-mode user interface: the pool of widgets, the root canvas,
// the message and layout channels, and the input state that routing, picking, focus, drag and
// drop, tooltips and double clicks need. A user interface is also a resource ("ui" files).
#include <deque>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/dyn_type.hpp"
#include "torvu-core/function_ref.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-graph/node_handle_map.hpp"
#include "torvu-graph/scene_graph.hpp"
#include "torvu-resource/resource_data.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/input_event.hpp"
#include "torvu-ui/layout_event.hpp"
#include "torvu-ui/message.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu {

// One entry of the picking stack: picking is confined to `handle`'s subtree; `stop` ends the
// walk down the stack after this entry.
struct RestrictionEntry {
  Handle<UiNode> handle;
  bool stop = false;

  friend bool operator==(const RestrictionEntry&, const RestrictionEntry&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(RestrictionEntry, "torvu_ui::RestrictionEntry", "torvu-ui", TORVU_FIELD(handle), TORVU_FIELD(stop))
};

struct DragContext {
  bool is_dragging = false;
  Handle<UiNode> drag_node;
  glm::vec2 click_pos{0.0f};
  Handle<UiNode> drag_preview;

  friend bool operator==(const DragContext&, const DragContext&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(DragContext, "torvu_ui::DragContext", "torvu-ui", TORVU_FIELD(is_dragging), TORVU_FIELD(drag_node),
                TORVU_FIELD(click_pos), TORVU_FIELD(drag_preview))
};

enum class RenderMode : u8 { EveryFrame = 0, OnChanges = 1 };
TORVU_REFLECT_ENUM(RenderMode, "torvu_ui::RenderMode", "torvu-ui", "EveryFrame", "OnChanges")
VisitResult visit_render_mode(std::string_view name, RenderMode& mode, Visitor& visitor);
template <>
struct VisitTraits<RenderMode> {
  static VisitResult visit(std::string_view name, RenderMode& mode, Visitor& visitor) {
    return visit_render_mode(name, mode, visitor);
  }
};

struct TooltipEntry {
  RcUiNodeHandle tooltip;
  f32 appear_timer = 0.0f;
  bool shown = false;
  f32 disappear_timer = 0.0f;
  f32 max_time = 0.0f;
};

struct DoubleClickEntry {
  f32 timer = 0.0f;
  u32 click_count = 0;
};

// A set of widget handles that also keeps its own iteration order as a flat list. Routing walks
// the preview set for every message: following the hash nodes cost most of a message's time in
// a large interface, and the flat list gives the passes the same order without them.
class WidgetHandleSet {
 public:
  using const_iterator = std::unordered_set<Handle<UiNode>>::const_iterator;

  WidgetHandleSet() = default;
  WidgetHandleSet(const WidgetHandleSet& other) : set_(other.set_) {}
  WidgetHandleSet& operator=(const WidgetHandleSet& other) {
    set_ = other.set_;
    changed();
    return *this;
  }

  std::pair<const_iterator, bool> insert(Handle<UiNode> handle) {
    auto inserted = set_.insert(handle);
    if (inserted.second) changed();
    return inserted;
  }
  usize erase(Handle<UiNode> handle) {
    const usize erased = set_.erase(handle);
    if (erased != 0) changed();
    return erased;
  }
  template <class Predicate>
  usize erase_if(Predicate predicate) {
    const usize erased = std::erase_if(set_, predicate);
    if (erased != 0) changed();
    return erased;
  }
  void clear() {
    set_.clear();
    changed();
  }

  bool contains(Handle<UiNode> handle) const { return set_.contains(handle); }
  usize size() const { return set_.size(); }
  bool empty() const { return set_.empty(); }
  const_iterator begin() const { return set_.begin(); }
  const_iterator end() const { return set_.end(); }
  // Advances with every change; equal values mean the same contents.
  u64 version() const { return version_; }
  // The handles in the order iteration gives them.
  const std::vector<Handle<UiNode>>& in_order() const {
    if (!order_valid_) {
      order_.assign(set_.begin(), set_.end());
      order_valid_ = true;
    }
    return order_;
  }

 private:
  void changed() {
    ++version_;
    order_valid_ = false;
  }

  std::unordered_set<Handle<UiNode>> set_;
  u64 version_ = 0;
  mutable std::vector<Handle<UiNode>> order_;
  mutable bool order_valid_ = false;
};

// Handles of the widgets that want the extra callbacks.
struct WidgetMethodsRegistry {
  WidgetHandleSet preview_message;
  WidgetHandleSet on_update;
  WidgetHandleSet handle_os_event;

  // Adds the node to the sets its flags ask for; a second registration warns.
  void register_node(const UiNode& node);
  void unregister(Handle<UiNode> handle);
};

// The clipboard: an in-process text store unless the program installs the system one.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::expected<std::string, std::string> get_text() = 0;
  virtual std::expected<void, std::string> set_text(std::string text) = 0;
};
// What a new user interface opens (the SDL clipboard once the client installs its opener);
// none when no clipboard can be had.
using ClipboardOpener = std::unique_ptr<Clipboard> (*)();
void set_clipboard_opener(ClipboardOpener opener);
std::unique_ptr<Clipboard> make_memory_clipboard();

class UserInterface final : public ReflectedAs<UserInterface, ResourceData>, public SceneGraph<UiNode> {
 public:
  static constexpr Uuid kTypeUuid = kUserInterfaceTypeUuid;

  explicit UserInterface(glm::vec2 screen_size);
  UserInterface(UiMessageSender sender, Receiver<UiMessage> receiver, glm::vec2 screen_size);
  // An independent copy: own channels, the same handles, the default style.
  UserInterface(const UserInterface& other);
  UserInterface& operator=(const UserInterface&) = delete;
  UserInterface(UserInterface&&) = delete;
  ~UserInterface() override;

  // ---- Data ----------------------------------------------------------------------------------
  glm::vec2 screen_size{0.0f};
  DrawingContext drawing_context;
  bool visual_debug = false;
  Handle<UiNode> root_canvas;
  Handle<UiNode> picked_node;
  Handle<UiNode> prev_picked_node;
  Handle<UiNode> captured_node;
  Handle<UiNode> keyboard_focus_node;
  glm::vec2 cursor_position{0.0f};
  StyleResource style;
  std::vector<RestrictionEntry> picking_stack;
  DragContext drag_context;
  MouseState mouse_state;
  KeyboardModifiers keyboard_modifiers;
  CursorIcon cursor_icon = CursorIcon::Default;
  std::optional<TooltipEntry> active_tooltip;
  WidgetMethodsRegistry methods_registry;
  std::unique_ptr<Clipboard> clipboard;
  std::unordered_set<Handle<UiNode>> z_index_update_set;
  FontResource default_font;
  std::unordered_map<MouseButton, DoubleClickEntry> double_click_entries;
  f32 double_click_time_slice = 0.5f;
  f32 tooltip_appear_delay = 0.55f;
  WidgetMaterial standard_material;
  std::optional<TextureResource> render_target;
  RenderMode render_mode = RenderMode::EveryFrame;
  bool need_render = true;
  DynTypeContainer user_data;

  // ---- Nodes ---------------------------------------------------------------------------------
  const UiNodePool& nodes() const { return nodes_; }
  // Stops the program with "The handle must be valid!" for a handle that names no live node.
  const UiNode& node(Handle<UiNode> handle) const;
  UiNode& node_mut(Handle<UiNode> handle);
  const UiNode* try_get(Handle<UiNode> handle) const;
  UiNode* try_get_mut(Handle<UiNode> handle);
  // The widget at `handle` as exactly a T, or null.
  template <class T>
  const T* try_get_of(Handle<UiNode> handle) const {
    const UiNode* node = try_get(handle);
    return node ? node->cast<T>() : nullptr;
  }
  template <class T>
  T* try_get_of_mut(Handle<UiNode> handle) {
    UiNode* node = try_get_mut(handle);
    return node ? node->cast<T>() : nullptr;
  }
  // The same through a typed handle: null as well when the node has since become another type.
  template <class W>
  requires(!std::same_as<W, UiNode>)
  const W* try_get_of(Handle<W> handle) const {
    return try_get_of<W>(Handle<UiNode>(handle));
  }
  template <class W>
  requires(!std::same_as<W, UiNode>)
  W* try_get_of_mut(Handle<W> handle) {
    return try_get_of_mut<W>(Handle<UiNode>(handle));
  }
  // `handle` as a handle to a W when it names a live W, else NONE: the checked way from a node
  // handle (one read from a file, one from a message) to a typed one.
  template <class W>
  Handle<W> typed(Handle<UiNode> handle) const {
    return try_get_of<W>(handle) != nullptr ? handle.transmute<W>() : Handle<W>::NONE;
  }
  // The handle the next insertion gets.
  Handle<UiNode> next_handle() const { return nodes_.next_handle(); }
  // Inserts a finished widget at the next free handle.
  Handle<UiNode> add_node(UiNode node);

  // ---- Tree edits (SceneGraph) ---------------------------------------------------------------
  void add_node_at_handle(UiNode node, Handle<UiNode> handle) override;
  void remove_node(Handle<UiNode> handle) override;
  [[nodiscard]] LinkResult link_nodes(Handle<UiNode> child, Handle<UiNode> parent) override;
  // Refused (nothing changes) when `parent` is `child` or lies below it.
  [[nodiscard]] LinkResult link_nodes_ex(Handle<UiNode> child, Handle<UiNode> parent, bool in_front);
  void isolate_node(Handle<UiNode> handle) override;
  std::expected<const UiNode*, PoolError> try_get_node(Handle<UiNode> handle) const override;
  std::expected<UiNode*, PoolError> try_get_node_mut(Handle<UiNode> handle) override;
  Handle<UiNode> root() const { return root_canvas; }

  // Deep copy of a subtree inside this interface; the copy's root hangs under the root canvas.
  Handle<UiNode> copy_node_recursive(Handle<UiNode> handle, NodeHandleMap<UiNode>& map);
  // The copy with at most 30 completed copies; NONE for a dead handle.
  Handle<UiNode> copy_node_with_limit(Handle<UiNode> handle);
  Handle<UiNode> copy_node_recursive_with_limit(Handle<UiNode> handle, NodeHandleMap<UiNode>& map, usize& counter);
  // Copies `handle`'s subtree of `source` into `destination`, calling `callback` on each copy.
  static Handle<UiNode> copy_node_to_recursive(const UserInterface& source, Handle<UiNode> handle,
                                               UserInterface& destination, NodeHandleMap<UiNode>& map,
                                               FunctionRef<void(Handle<UiNode>, UiNode&)> callback);
  // Rewrites, in every copy of the map, the widget handles that name copied nodes.
  void remap_handles(const NodeHandleMap<UiNode>& map);
  void recursive_summary(usize depth, Handle<UiNode> handle, std::string& out) const;

  void push_picking_restriction(RestrictionEntry entry);
  void remove_picking_restriction(Handle<UiNode> handle);

  // ---- Messages ------------------------------------------------------------------------------
  template <class W, MessagePayloadType T>
  void send(Handle<W> destination, T payload) {
    send_message(UiMessage::to_widget(destination.template transmute<UiNode>(), std::move(payload)));
  }
  template <class W, MessagePayloadType T>
  void post(Handle<W> destination, T payload) {
    send_message(UiMessage::from_widget(destination.template transmute<UiNode>(), std::move(payload)));
  }
  template <class W, MessagePayloadType T>
  void send_sync(Handle<W> destination, T payload) {
    send_message(UiMessage::to_widget(destination.template transmute<UiNode>(), std::move(payload))
                     .with_delivery(MessageDelivery::SyncOnly));
  }
  template <class W, MessagePayloadType T>
  void send_handled(Handle<W> destination, T payload) {
    send_message(UiMessage::to_widget(destination.template transmute<UiNode>(), std::move(payload)).with_handled(true));
  }
  template <class W, MessagePayloadType T>
  void send_with_flags(Handle<W> destination, T payload, u64 flags) {
    send_message(UiMessage::to_widget(destination.template transmute<UiNode>(), std::move(payload)).with_flags(flags));
  }
  template <class W, MessagePayloadType T, usize N>
  void send_many(Handle<W> destination, std::array<T, N> payloads) {
    for (T& payload : payloads) send(destination, std::move(payload));
  }
  // A closed channel is a broken invariant.
  void send_message(UiMessage message) const;
  // After a widget applied a full-cycle request: the same payload back, FromWidget.
  void try_send_response(const UiMessage& message) const;
  UiMessageSender sender() const { return sender_; }

  // Takes the next queued message, previews, routes and reacts to it, and returns it for the
  // application; sync-only messages to live widgets are consumed here.
  std::optional<UiMessage> poll_message();

  // ---- Layout --------------------------------------------------------------------------------
  void update_layout(glm::vec2 new_screen_size);
  void measure_node(Handle<UiNode> handle, glm::vec2 available) const;
  void arrange_node(Handle<UiNode> handle, const Rect<f32>& final_rect) const;
  static glm::vec2 transform_size(glm::vec2 size, const glm::mat3& transform);
  glm::vec2 screen_to_root_canvas_space(glm::vec2 point) const;
  void update_visual_transform(Handle<UiNode> handle);
  void update_global_visibility(Handle<UiNode> handle);
  void calculate_clip_bounds(Handle<UiNode> handle, const Rect<f32>& parent_clip);

  // ---- Frame ---------------------------------------------------------------------------------
  // Double-click timers, layout, widget updates, tooltips, cursor, drawing.
  void update(glm::vec2 new_screen_size, f32 dt);
  // Off: updates skip the drawing pass and leave the frame's buffer empty; layout, messages and
  // state go on as before. Widgets invalidated meanwhile are redrawn once it is back on.
  void set_drawing_enabled(bool enabled) { drawing_enabled_ = enabled; }
  bool drawing_enabled() const { return drawing_enabled_; }
  // The frame's draw command buffer.
  const RenderData& render_data() const { return drawing_context.render_data; }
  bool is_on_screen(Handle<UiNode> handle) const;

  // ---- Picking -------------------------------------------------------------------------------
  Handle<UiNode> hit_test(glm::vec2 point) const;
  Handle<UiNode> pick_node(Handle<UiNode> handle, glm::vec2 point, i32& counter) const;
  bool is_node_clipped(Handle<UiNode> handle, glm::vec2 point) const;

  // ---- Input ---------------------------------------------------------------------------------
  void process_os_event(const UiInputEvent& event);

  // ---- Prefabs and files ---------------------------------------------------------------------
  // After loading: prefab links restored, properties inherited, instances completed.
  void resolve();
  // Checks the tree read from a file: a live root, every child live and pointing back at its
  // parent, no node reached twice, no deeper than 1024 levels.
  VisitResult validate_tree() const;

  Uuid type_uuid() const override { return kTypeUuid; }
  bool can_be_saved() const override { return true; }
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  std::unique_ptr<ResourceData> try_clone_box() const override;
  // Region `name` with the saved keys, in order; reading rebuilds the registry.
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  // The text object-tree file: root "__ROOT__", the user interface under "Ui".
  std::expected<void, VisitError> save_to_file(const std::filesystem::path& path);
  // The same as text; empty when the tree holds a text the text form cannot carry.
  std::string save_to_string();

  std::string debug(bool alternate = false) const;

 private:
  friend struct Reflector<UserInterface>;

  UserInterface(std::pair<UiMessageSender, Receiver<UiMessage>> channel, glm::vec2 size);
  UserInterface(UiMessageSender sender, Receiver<UiMessage> receiver, glm::vec2 size,
                std::pair<LayoutEventSender, Receiver<LayoutEvent>> layout_channel);

  void register_in_registry(Handle<UiNode> handle);
  void request_focus(Handle<UiNode> widget);
  void route_to(Handle<UiNode> handle, UiMessage& message);
  void apply_reactions(const UiMessage& message, const WidgetMessage& payload);
  void handle_layout_events(std::vector<u8>& visited, std::unordered_set<Handle<UiNode>>& transform_roots);
  void clear_flag_to_root(Handle<UiNode> handle, LayoutEventKind kind) const;
  void draw_node(Handle<UiNode> handle, bool parent_enabled);
  void merge_node(Handle<UiNode> handle, std::vector<Handle<UiNode>>* on_top);
  void update_tooltips(f32 dt);
  void show_tooltip(const RcUiNodeHandle& tooltip);
  void update_cursor();
  void draw_debug_and_focus();
  void pick(glm::vec2 point);
  bool count_click(MouseButton button);
  void find_drag_node();
  void move_focus();
  void end_drag(bool drop);
  void reset_double_clicks();

  UiNodePool nodes_;
  UiMessageSender sender_;
  Receiver<UiMessage> receiver_;
  LayoutEventSender layout_events_sender_;
  Receiver<LayoutEvent> layout_events_receiver_;
  std::vector<Handle<UiNode>> stack_;
  std::vector<Handle<UiNode>> bubble_queue_;
  std::vector<Handle<UiNode>> pass_handles_;  // reused by the update and raw-input passes
  std::vector<Handle<UiNode>> on_top_;        // reused by the merge
  RenderData widget_buffers_;                 // what the drawing pass draws widgets in
  std::vector<u8> visited_;                   // reused by the layout pass
  std::unordered_set<Handle<UiNode>> transform_roots_;
  // Widgets taken out of the pool while a hook of theirs runs, and those of them whose removal
  // was asked for meanwhile (done once they are back).
  std::vector<Handle<UiNode>> taken_out_;
  std::vector<Handle<UiNode>> removal_after_put_back_;
  bool drawing_enabled_ = true;

  void with_taken_out(Handle<UiNode> handle, FunctionRef<void(UiNode&)> f);
};

template <>
struct Reflector<UserInterface> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = "torvu_ui::UserInterface";
  static constexpr std::string_view assembly_name_text = "torvu-ui";
  static void fields_ref(const UserInterface& ui, FieldsRefCallback f);
  static void fields_mut(UserInterface& ui, FieldsMutCallback f);
  // By name without building the listing: a look-up scans the names only.
  static void field(const UserInterface& ui, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f);
  static void field_mut(UserInterface& ui, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f);
  static std::optional<ReflectBox> try_clone_box(const UserInterface& ui);
  static void fmt(const UserInterface& ui, std::string& out, bool alternate) { out += ui.debug(alternate); }
};

// What widget builders build against: the user interface being built and its style.
class BuildContext {
 public:
  explicit BuildContext(UserInterface& ui) : ui_(&ui), style(ui.style) {}

  UserInterface& ui() const { return *ui_; }
  const FontResource& default_font() const { return ui_->default_font; }
  // Boxes the widget as a node, inserts it at the next free handle and returns the handle.
  template <class T>
    requires std::derived_from<T, Control>
  Handle<UiNode> add(T widget) const {
    return ui_->add_node(UiNode(std::move(widget)));
  }
  Handle<UiNode> add_node(UiNode node) const { return ui_->add_node(std::move(node)); }
  const UiNode& operator[](Handle<UiNode> handle) const { return ui_->node(handle); }
  UiNode& operator[](Handle<UiNode> handle) { return ui_->node_mut(handle); }
  [[nodiscard]] LinkResult link(Handle<UiNode> child, Handle<UiNode> parent) const { return ui_->link_nodes(child, parent); }

 private:
  UserInterface* ui_;

 public:
  StyleResource style;
};

extern template class ReflectedAs<UserInterface, ResourceData>;

}  // namespace torvu
