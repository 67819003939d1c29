// Saving and loading whole user interfaces, the check of a tree read from a file, reflection.
#include <array>
#include <tuple>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/pool/pool_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-core/visitor/visitor_file.hpp"
#include "torvu-material/material.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/user_interface.hpp"
#include "rc_handle_reads.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace ui_visit_cpp {

// Deepest level accepted, with the root canvas as level 1: a chain of 1024 nodes passes, one of
// 1025 does not.
constexpr usize kMaxTreeDepth = 1024;

VisitError tree_error(std::string text) { return VisitError::user(std::move(text)); }

}  // namespace ui_visit_cpp

// One body serves saving and loading; the visitor's mode decides which way the values move. The
// quoted names are the keys of the saved tree, so renaming one breaks reading of what was saved
// under the old name.
VisitResult RestrictionEntry::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Handle", handle, visitor));
  return torvu::visit("Stop", stop, visitor);
}

VisitResult DragContext::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("IsDragging", is_dragging, visitor));
  TORVU_VISIT_TRY(torvu::visit("DragNode", drag_node, visitor));
  TORVU_VISIT_TRY(torvu::visit("ClickPos", click_pos, visitor));
  return torvu::visit("DragPreview", drag_preview, visitor);
}

// Works on a u32 copy, so `mode` changes only when reading, and only after the number has been
// checked.
VisitResult visit_render_mode(std::string_view name, RenderMode& mode, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(mode);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // Only 0 and 1 are accepted. A file with 2 ends in an error with `mode` untouched, where the
    // cast alone would have taken the number as it is.
    if (id > 1) return std::unexpected(unknown_variant_id("RenderMode", id));
    mode = static_cast<RenderMode>(id);
  }
  return {};
}

// Writing goes straight through `visit_fields`. Reading works like a transaction: the present
// state is swapped out, the fields are read into the blank state swapped in, and the tree is
// checked. Then either the registry is filled from the new nodes, or everything is swapped back
// and the error returned.
VisitResult UserInterface::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // A saved field has three places to keep in step: this list, `Previous` and `exchange_state`.
  // One that is missing from the swap would keep the file's value after a failed read.
  const auto visit_fields = [&]() -> VisitResult {
    TORVU_VISIT_TRY(torvu::visit("ScreenSize", screen_size, visitor));
    TORVU_VISIT_TRY(torvu::visit("Nodes", nodes_, visitor));
    TORVU_VISIT_TRY(torvu::visit("VisualDebug", visual_debug, visitor));
    TORVU_VISIT_TRY(torvu::visit("RootCanvas", root_canvas, visitor));
    TORVU_VISIT_TRY(torvu::visit("PickedNode", picked_node, visitor));
    TORVU_VISIT_TRY(torvu::visit("PrevPickedNode", prev_picked_node, visitor));
    TORVU_VISIT_TRY(torvu::visit("CapturedNode", captured_node, visitor));
    TORVU_VISIT_TRY(torvu::visit("KeyboardFocusNode", keyboard_focus_node, visitor));
    TORVU_VISIT_TRY(torvu::visit("CursorPosition", cursor_position, visitor));
    TORVU_VISIT_TRY(torvu::visit("PickingStack", picking_stack, visitor));
    TORVU_VISIT_TRY(torvu::visit("DragContext", drag_context, visitor));
    TORVU_VISIT_TRY(torvu::visit("MouseState", mouse_state, visitor));
    TORVU_VISIT_TRY(torvu::visit("KeyboardModifiers", keyboard_modifiers, visitor));
    TORVU_VISIT_TRY(torvu::visit("CursorIcon", cursor_icon, visitor));
    TORVU_VISIT_TRY(torvu::visit("DoubleClickTimeSlice", double_click_time_slice, visitor));
    TORVU_VISIT_TRY(torvu::visit("TooltipAppearDelay", tooltip_appear_delay, visitor));
    TORVU_VISIT_TRY(torvu::visit("StandardMaterial", standard_material, visitor));
    TORVU_VISIT_TRY(torvu::visit("RenderMode", render_mode, visitor));
    // The result goes to the log helper and is not returned, so user data that cannot be visited
    // does not fail the whole interface.
    Log::verify(torvu::visit("UserData", user_data, visitor));
    return {};
  };
  if (!visitor.is_reading()) return visit_fields();

  // Nodes are made through the widget registry: without it nothing is touched.
  if (!visitor.blackboard().get<WidgetConstructorContainer>()) {
    return std::unexpected(VisitError::user("Visitor environment must contain serialization context!"));
  }
  // Everything the file gives is read over an empty interface; the previous state is put back
  // when the read fails, so a half-read tree never reaches a later pass.
  struct Previous {
    UiNodePool nodes;
    // The registry is not in the file. It is set aside with the pool because its sets hold handles
    // of the old nodes.
    WidgetMethodsRegistry registry;
    glm::vec2 screen_size{0.0f};
    bool visual_debug = false;
    Handle<UiNode> root_canvas, picked_node, prev_picked_node, captured_node, keyboard_focus_node;
    glm::vec2 cursor_position{0.0f};
    std::vector<RestrictionEntry> picking_stack;
    DragContext drag_context;
    MouseState mouse_state;
    KeyboardModifiers keyboard_modifiers;
    CursorIcon cursor_icon = CursorIcon::Default;
    f32 double_click_time_slice = 0.0f;
    f32 tooltip_appear_delay = 0.0f;
    WidgetMaterial standard_material;
    RenderMode render_mode = RenderMode::EveryFrame;
    DynTypeContainer user_data;
  } previous;
  // Running this twice gives back the starting state: the first call brings in the blank values,
  // the second restores the old ones and leaves what was read in `previous`, which is destroyed on
  // return.
  const auto exchange_state = [&] {
    using std::swap;
    swap(nodes_, previous.nodes);
    swap(methods_registry, previous.registry);
    swap(screen_size, previous.screen_size);
    swap(visual_debug, previous.visual_debug);
    swap(root_canvas, previous.root_canvas);
    swap(picked_node, previous.picked_node);
    swap(prev_picked_node, previous.prev_picked_node);
    swap(captured_node, previous.captured_node);
    swap(keyboard_focus_node, previous.keyboard_focus_node);
    swap(cursor_position, previous.cursor_position);
    swap(picking_stack, previous.picking_stack);
    swap(drag_context, previous.drag_context);
    swap(mouse_state, previous.mouse_state);
    swap(keyboard_modifiers, previous.keyboard_modifiers);
    swap(cursor_icon, previous.cursor_icon);
    swap(double_click_time_slice, previous.double_click_time_slice);
    swap(tooltip_appear_delay, previous.tooltip_appear_delay);
    swap(standard_material, previous.standard_material);
    swap(render_mode, previous.render_mode);
    swap(user_data, previous.user_data);
  };
  // The shared handles read are listed, so that on a failure they are let go without queueing
  // removals of the file's handles (which may name live nodes of the interface kept).
  Blackboard& blackboard = visitor.blackboard();
  // An enclosing read may already have its own list on the blackboard, so that list is remembered
  // here and put back below.
  const auto outer_reads = blackboard.get<RcUiNodeHandleReads>();
  const auto reads = std::make_shared<RcUiNodeHandleReads>();
  blackboard.register_object(reads);
  exchange_state();
  // The new nodes are already swapped in here, which `validate_tree` relies on, since it looks at
  // the members of this interface. A failed read skips the check and keeps its own error.
  auto read = visit_fields();
  // A tree that refers to dead nodes or loops would crash or hang every later pass.
  if (read) read = validate_tree();
  // Done before the result is looked at, so success and failure both leave the enclosing read's
  // list in place.
  blackboard.register_object(outer_reads);
  if (!read) {
    // This must come before `previous` is destroyed at the return: by then it holds the half-read
    // state, and its shared handles would queue the removals.
    reads->detach_all();
    exchange_state();
    return read;
  }
  // The enclosing read may still fail after this one has succeeded. With these records in its
  // list, its own `detach_all` covers the handles read here too.
  if (outer_reads) outer_reads->records.insert(outer_reads->records.end(), reads->records.begin(), reads->records.end());
  for (auto [handle, n] : nodes_.iter_with_handles()) methods_registry.register_node(n);
  return {};
}

// Makes two passes and stops at the first problem. The first walks down from the root canvas over
// the child lists; the second goes over the pool and checks each parent link from the child's
// side.
VisitResult UserInterface::validate_tree() const {
  using ui_visit_cpp::tree_error;
  if (!nodes_.is_valid_handle(root_canvas)) {
    return std::unexpected(tree_error(fmt::format("The root canvas {} is not a live node!", root_canvas)));
  }
  // One flag for each pool record, subscripted by handle index. The generation can be left out,
  // because a handle is used here only after it was found live, and a record holds one node at a
  // time.
  std::vector<u8> seen(nodes_.record_count(), 0);
  std::vector<std::pair<Handle<UiNode>, usize>> pending{{root_canvas, 1}};
  seen[root_canvas.index()] = 1;
  while (!pending.empty()) {
    const auto [h, depth] = pending.back();
    pending.pop_back();
    if (depth > ui_visit_cpp::kMaxTreeDepth) {
      return std::unexpected(tree_error(fmt::format("The widget tree is deeper than {} levels!", ui_visit_cpp::kMaxTreeDepth)));
    }
    for (const Handle<UiNode> child : node(h).widget().children) {
      // Liveness is tested before `seen[child.index()]` is read, as a dead handle from a file may
      // carry an index past the end of that vector.
      const UiNode* c = try_get(child);
      if (c == nullptr) return std::unexpected(tree_error(fmt::format("Node {} has a dead child {}!", h, child)));
      // Both directions of the link must agree. A node listed by two parents is caught here, since
      // its one `parent` field can match only one of them.
      if (c->widget().parent != h) {
        return std::unexpected(tree_error(fmt::format("Node {} lists child {} whose parent is {}!", h, child,
                                                      c->widget().parent)));
      }
      // What is left for this test is a parent that lists the same child twice, as in [a, a], or a
      // child list that leads back to the root canvas.
      if (seen[child.index()] != 0) return std::unexpected(tree_error(fmt::format("Node {} is reached twice!", child)));
      seen[child.index()] = 1;
      pending.emplace_back(child, depth + 1);
    }
  }
  // Detached nodes (isolated ones) may exist, but their parent links must be sound too.
  for (auto [handle, n] : nodes_.iter_with_handles()) {
    const Handle<UiNode> parent = n.widget().parent;
    if (parent.is_none()) continue;
    const UiNode* p = try_get(parent);
    if (p == nullptr) return std::unexpected(tree_error(fmt::format("Node {} has a dead parent {}!", handle, parent)));
    // The walk from the root follows child lists only, so it would not come across a node that
    // names a parent which does not list it.
    const auto& siblings = p->widget().children;
    if (std::find(siblings.begin(), siblings.end(), handle) == siblings.end()) {
      return std::unexpected(tree_error(fmt::format("Node {} is not a child of its parent {}!", handle, parent)));
    }
  }
  return {};
}

// The visitor is filled first and the file written afterwards, so a failed visit returns before
// `path` is touched. `Ui` is the outermost region, and a reader has to ask for the same name.
std::expected<void, VisitError> UserInterface::save_to_file(const std::filesystem::path& path) {
  Visitor visitor;
  TORVU_VISIT_TRY(visit("Ui", visitor));
  return save_ascii_to_file(visitor, path);
}

std::string UserInterface::save_to_string() {
  Visitor visitor;
  if (auto written = visit("Ui", visitor); !written) return {};
  // A text the text form cannot carry gives an empty result rather than stopping the program.
  auto text = visitor.try_save_ascii_to_string();
  return text ? std::move(*text) : std::string();
}

std::expected<void, io::FileError> UserInterface::save(const std::filesystem::path& path) {
  auto written = save_to_file(path);
  if (!written) return std::unexpected(io::FileError::custom(written.error().to_string()));
  return {};
}

// Arguments are matched to the placeholders by position: `picking_stack` is the ninth and prints
// only its length. The clipboard is a fixed word, so its contents stay out of the text.
std::string UserInterface::debug(bool) const {
  using ui_text::vec2_text;
  return fmt::format(
      "UserInterface {{ screen_size: {}, visual_debug: {}, root_canvas: {}, picked_node: {}, prev_picked_node: {}, "
      "captured_node: {}, keyboard_focus_node: {}, cursor_position: {}, picking_stack: {}, drag_context: {{ "
      "is_dragging: {}, drag_node: {} }}, mouse_state: {}, double_click_time_slice: {}, tooltip_appear_delay: {}, "
      "clipboard: Clipboard, .. }}",
      vec2_text(screen_size), visual_debug, root_canvas, picked_node, prev_picked_node, captured_node,
      keyboard_focus_node, vec2_text(cursor_position), picking_stack.size(), drag_context.is_dragging,
      drag_context.drag_node, mouse_state.debug(), ui_text::float_text(double_click_time_slice),
      ui_text::float_text(tooltip_appear_delay));
}

// ---- Reflection --------------------------------------------------------------------------------

namespace ui_visit_cpp {

constexpr FieldDescriptor describe(std::string_view name, std::string_view display_name) {
  FieldDescriptor d;
  d.name = name;
  d.display_name = display_name;
  return d;
}

// Position ties the tables together: entry i describes element i of the `ui_members` tuple. The
// array has static storage, so the `&kFields[i]` pointers handed out below stay valid after the
// calls.
constexpr std::array<FieldDescriptor, 23> kFields{{
    describe("screen_size", "Screen Size"),
    describe("nodes", "Nodes"),
    describe("visual_debug", "Visual Debug"),
    describe("root_canvas", "Root Canvas"),
    describe("picked_node", "Picked Node"),
    describe("prev_picked_node", "Prev Picked Node"),
    describe("captured_node", "Captured Node"),
    describe("keyboard_focus_node", "Keyboard Focus Node"),
    describe("cursor_position", "Cursor Position"),
    describe("style", "Style"),
    describe("stack", "Stack"),
    describe("picking_stack", "Picking Stack"),
    describe("drag_context", "Drag Context"),
    describe("mouse_state", "Mouse State"),
    describe("keyboard_modifiers", "Keyboard Modifiers"),
    describe("cursor_icon", "Cursor Icon"),
    describe("double_click_time_slice", "Double Click Time Slice"),
    describe("tooltip_appear_delay", "Tooltip Appear Delay"),
    describe("standard_material", "Standard Material"),
    describe("render_target", "Render Target"),
    describe("render_mode", "Render Mode"),
    describe("need_render", "Need Render"),
    describe("user_data", "User Data"),
}};

// The fields in the order of `kFields`.
template <class UI>
auto ui_members(UI& ui, std::vector<Handle<UiNode>>& stack, UiNodePool& nodes) {
  // A tuple of references, so nothing is copied. The order has to be kept by hand: two handles of
  // the same type swapped here would still compile, and each would be reported under the other's
  // name.
  return std::tie(ui.screen_size, nodes, ui.visual_debug, ui.root_canvas, ui.picked_node, ui.prev_picked_node,
                  ui.captured_node, ui.keyboard_focus_node, ui.cursor_position, ui.style, stack, ui.picking_stack,
                  ui.drag_context, ui.mouse_state, ui.keyboard_modifiers, ui.cursor_icon, ui.double_click_time_slice,
                  ui.tooltip_appear_delay, ui.standard_material, ui.render_target, ui.render_mode, ui.need_render,
                  ui.user_data);
}

template <class UI, class Field>
auto ui_listing(UI& ui, std::vector<Handle<UiNode>>& stack, UiNodePool& nodes, Field&& field) {
  auto members = ui_members(ui, stack, nodes);
  // Catches a field added on one side only. It compares the counts, not the order.
  static_assert(std::tuple_size_v<decltype(members)> == kFields.size());
  return [&]<usize... I>(std::index_sequence<I...>) {
    return std::array{field(I, std::get<I>(members))...};
  }(std::make_index_sequence<kFields.size()>{});
}

// Passes the field named `name` to `visit`; false when there is none.
template <class UI, class Visit>
bool visit_named(UI& ui, std::vector<Handle<UiNode>>& stack, UiNodePool& nodes, std::string_view name,
                 Visit&& visit) {
  // The position is known only at run time, but std::get needs a constant, so the fold below runs
  // through the constants and calls `visit` at the one equal to `at`. For "picked_node" `at` is 4:
  // positions 0 to 3 compare false, 4 calls `visit`, and its `true` ends the fold.
  usize at = 0;
  while (at < kFields.size() && kFields[at].name != name) ++at;
  if (at == kFields.size()) return false;
  auto members = ui_members(ui, stack, nodes);
  [&]<usize... I>(std::index_sequence<I...>) {
    (void)((I == at && (visit(std::get<I>(members)), true)) || ...);
  }(std::make_index_sequence<kFields.size()>{});
  return true;
}

}  // namespace ui_visit_cpp

// The array lives in this function, so the callback must not keep it after the call. The pointers
// inside refer to the interface's own members, not to copies.
void Reflector<UserInterface>::fields_ref(const UserInterface& ui, FieldsRefCallback f) {
  using namespace ui_visit_cpp;
  // Lets the const and the mutable side share one `ui_members`, which takes the stack and the
  // nodes by non-const reference. The lambda takes `const auto&`, so nothing is written through
  // it.
  auto& self = const_cast<UserInterface&>(ui);
  const auto fields = ui_listing(self, self.stack_, self.nodes_, [](usize i, const auto& v) {
    return FieldRef{&kFields[i], FieldValueRef(&v, &reflect_vtable<std::decay_t<decltype(v)>>)};
  });
  f(fields);
}

// Writes through these references go straight into the members. Links between nodes and the method
// registry are not updated, so whoever changes `nodes` or `root_canvas` this way has to keep them
// in step.
void Reflector<UserInterface>::fields_mut(UserInterface& ui, FieldsMutCallback f) {
  using namespace ui_visit_cpp;
  auto fields = ui_listing(ui, ui.stack_, ui.nodes_, [](usize i, auto& v) {
    return FieldMut{&kFields[i], FieldValueMut(&v, &reflect_vtable<std::decay_t<decltype(v)>>)};
  });
  f(fields);
}

// `f` runs exactly once, with nullopt when no field has this name.
void Reflector<UserInterface>::field(const UserInterface& ui, std::string_view name,
                                     FunctionRef<void(std::optional<ReflectRef>)> f) {
  using namespace ui_visit_cpp;
  auto& self = const_cast<UserInterface&>(ui);
  const bool found = visit_named(self, self.stack_, self.nodes_, name, [&](const auto& v) {
    f(ReflectRef(&v, &reflect_vtable<std::decay_t<decltype(v)>>));
  });
  if (!found) f(std::nullopt);
}

void Reflector<UserInterface>::field_mut(UserInterface& ui, std::string_view name,
                                         FunctionRef<void(std::optional<ReflectMut>)> f) {
  using namespace ui_visit_cpp;
  const bool found = visit_named(ui, ui.stack_, ui.nodes_, name, [&](auto& v) {
    f(ReflectMut(&v, &reflect_vtable<std::decay_t<decltype(v)>>));
  });
  if (!found) f(std::nullopt);
}

std::optional<ReflectBox> Reflector<UserInterface>::try_clone_box(const UserInterface& ui) {
  return ReflectBox(std::make_unique<UserInterface>(ui));
}

}  // namespace torvu
