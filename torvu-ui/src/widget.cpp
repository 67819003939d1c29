/*
 * Holds the state that widgets have in common and reports changes of it to the layout. Messages
 * addressed to a widget arrive in handle_routed_message, which stores the new value and, where the
 * layout or the picture depends on it, clears a validity flag or sends an event that names the
 * widget by its handle. The builder gathers values first and turns them into a widget in one step,
 * filling gaps from a style. Saving and loading go through one list of keys, and loading ends by
 * repairing size limits that the layout could not work with.
 */
#include "torvu-ui/widget.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "inspector/value_of_impl.hpp"
#include "layout_math.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-material/material.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace widget_cpp {

// Stands for no upper limit: the builder uses it when no maximum size was given, and loading puts
// it in place of a NaN maximum.
constexpr f32 kInfinity = std::numeric_limits<f32>::infinity();

// Different, with a NaN on either side counting as different.
bool differs(f32 a, f32 b) { return !(a == b); }
bool differs(glm::vec2 a, glm::vec2 b) { return differs(a.x, b.x) || differs(a.y, b.y); }

}  // namespace widget_cpp

using namespace widget_cpp;

// ---- WidgetMaterial ----------------------------------------------------------------------------

WidgetMaterial::WidgetMaterial() : resource(MaterialResource::new_embedded(Material())) {}

// Adds no region of its own: the resource is saved directly under the name that was passed in.
VisitResult WidgetMaterial::visit(std::string_view name, Visitor& visitor) { return resource.visit(name, visitor); }
std::string WidgetMaterial::debug(bool) const { return "WidgetMaterial(" + resource.untyped.to_string() + ")"; }

// Reached through inspector/value_table.hpp: this unit builds both tables anyway, and a unit
// including the material's header for them would pay seconds.
template const ReflectVTable* inspector::value_table<WidgetMaterial>();
template const ReflectVTable* inspector::value_table<Widget>();

// ---- Widget ------------------------------------------------------------------------------------

Widget::Widget() : Widget(WidgetMaterial()) {}

// Both brushes start from a default Brush here; build_with_style replaces them with the caller's
// brushes or those of the style.
Widget::Widget(WidgetMaterial widget_material) : material(std::move(widget_material)) {
  background = InheritableVariable<StyledProperty<Brush>>(StyledProperty<Brush>(Brush()));
  foreground = InheritableVariable<StyledProperty<Brush>>(StyledProperty<Brush>(Brush()));
}

// A copy takes over handle, parent and children as they stand, so it refers to the same nodes as
// the original until someone rewrites them.
Widget::Widget(const Widget&) = default;
Widget& Widget::operator=(const Widget&) = default;
Widget::Widget(Widget&&) noexcept = default;
Widget& Widget::operator=(Widget&&) noexcept = default;
Widget::~Widget() = default;

// Without a sender the call does nothing, and a caller that clears a validity flag has only that
// flag to show for the change. The event carries just the kind and the handle, so its receiver has
// to look up the widget to see any new value.
void Widget::send_layout_event(LayoutEventKind kind) const {
  if (!layout_events_sender) return;
  // A widget clone may outlive its user interface: then there is nobody left to tell.
  (void)layout_events_sender->send(LayoutEvent{kind, handle});
}

void Widget::invalidate_measure() const {
  measure_valid = false;
  send_layout_event(LayoutEventKind::MeasureInvalidated);
}

void Widget::invalidate_arrange() const {
  arrange_valid = false;
  send_layout_event(LayoutEventKind::ArrangeInvalidated);
}

void Widget::invalidate_visual() const {
  visual_valid = false;
  send_layout_event(LayoutEventKind::VisualInvalidated);
}

// Sends three events: measure, arrange and transform. The visual flag is left alone, so a change
// that also needs a redraw for its own sake calls invalidate_visual as well.
void Widget::invalidate_layout() const {
  invalidate_measure();
  invalidate_arrange();
  send_layout_event(LayoutEventKind::TransformChanged);
}

void Widget::notify_z_index_changed() const { send_layout_event(LayoutEventKind::ZIndexChanged); }

// Like the setters below, it invalidates without comparing old and new, so a caller that wants to
// avoid needless layout work compares first, as handle_routed_message does. The value is stored
// unclamped, unlike in set_width.
f32 Widget::set_width_notify(f32 value) {
  invalidate_layout();
  return width.replace_and_mark(value);
}
f32 Widget::set_height_notify(f32 value) {
  invalidate_layout();
  return height.replace_and_mark(value);
}
glm::vec2 Widget::set_min_size_notify(glm::vec2 value) {
  invalidate_layout();
  return min_size.replace_and_mark(value);
}
glm::vec2 Widget::set_max_size_notify(glm::vec2 value) {
  invalidate_layout();
  return max_size.replace_and_mark(value);
}
glm::vec2 Widget::set_desired_local_position_notify(glm::vec2 value) {
  invalidate_layout();
  return desired_local_position.replace_and_mark(value);
}
usize Widget::set_row_notify(usize value) {
  invalidate_layout();
  return row.replace_and_mark(value);
}
usize Widget::set_column_notify(usize value) {
  invalidate_layout();
  return column.replace_and_mark(value);
}
Thickness Widget::set_margin_notify(Thickness value) {
  invalidate_layout();
  return margin.replace_and_mark(value);
}
VerticalAlignment Widget::set_vertical_alignment_notify(VerticalAlignment value) {
  invalidate_layout();
  return vertical_alignment.replace_and_mark(value);
}
HorizontalAlignment Widget::set_horizontal_alignment_notify(HorizontalAlignment value) {
  invalidate_layout();
  return horizontal_alignment.replace_and_mark(value);
}
// Sends VisibilityChanged on top of the usual layout events. Both go out before the field is
// written, which works for a receiver that reads the widget after this call has returned.
bool Widget::set_visibility_notify(bool value) {
  invalidate_layout();
  send_layout_event(LayoutEventKind::VisibilityChanged);
  return visibility.replace_and_mark(value);
}
// A plain field and not an inheritable one, so there is no mark to set; storing it and
// invalidating is all it takes.
void Widget::set_layout_transform(const glm::mat3& matrix) {
  layout_transform = matrix;
  invalidate_layout();
}

// Clamps to the limits in force at the time of the call, so set those first: with limits 20 and
// 100, a value of 150 is stored as 100. Sends no layout event, unlike set_width_notify.
void Widget::set_width(f32 value) {
  width.replace_and_mark(layout_math::clamp_safe(value, min_size.get().x, max_size.get().x));
}
void Widget::set_height(f32 value) {
  height.replace_and_mark(layout_math::clamp_safe(value, min_size.get().y, max_size.get().y));
}

// Changes only this widget's list. The child's own parent field is not touched, and a handle that
// is already listed gets a second entry.
void Widget::add_child(Handle<UiNode> child, bool in_front) {
  invalidate_layout();
  if (in_front && !children.empty()) {
    children.insert(children.begin(), child);
  } else {
    children.push_back(child);
  }
}

namespace widget_cpp {

// Where the last child was taken out, and of which list. Children leave in runs (the rows of a
// list, each row's parts moved from the root canvas into the row), and the next one of a run
// sits right there: a search that starts there keeps such a pass linear in a long list.
struct RemovalHint {
  // Address of the child array, used only for comparing and never read through, so it may outlive
  // the list it came from.
  const Handle<UiNode>* list = nullptr;
  usize at = 0;
};
// One hint per thread, shared by all widgets: a removal from another list overwrites it.
thread_local RemovalHint removal_hint;
// How far to look on either side of the hint. A hint at 10 covers the indices 6 to 14.
constexpr usize kRemovalHintReach = 4;

}  // namespace widget_cpp

// Takes out at most one entry. A handle that is not listed changes nothing and sends no event. The
// child's parent field stays as it was.
void Widget::remove_child(Handle<UiNode> child) {
  using widget_cpp::removal_hint;
  const auto erase_at = [&](usize index) {
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    // Recorded after the erase, when the entry that followed the removed one has moved to this
    // index. That is where the next removal of a forward run finds its child at once.
    removal_hint = {children.data(), index};
    invalidate_layout();
  };
  const usize count = children.size();
  // The hint only decides where to look first. It may be out of date or belong to an earlier list
  // at the same address, but every candidate is still compared with the child before it is erased.
  if (removal_hint.list == children.data() && count != 0) {
    const usize reach = widget_cpp::kRemovalHintReach;
    // The indices are unsigned, so a hint nearer to the start than the reach must become 0 and not
    // wrap around.
    const usize first = removal_hint.at > reach ? removal_hint.at - reach : 0;
    // Cut off at the present count, since the list may have shrunk since. A hint of 20 in a list
    // of 3 gives the range from 16 to 3, and the loop does not run.
    const usize last = std::min(count, removal_hint.at + reach + 1);
    for (usize i = first; i < last; ++i) {
      if (children[i] == child) return erase_at(i);
    }
  }
  // Otherwise from both ends at once, the back first: a widget being built is linked to the root
  // canvas when added and moved into its parent soon after, so it is nearly always among the
  // last; a list of rows is taken apart from its first row on.
  usize front = 0;
  usize back = count;
  while (front < back) {
    --back;
    if (children[back] == child) return erase_at(back);
    // After the step down the two ends may have met, and the entry was then already compared as
    // the back one. With 3 entries the order is 2, 0, 1.
    if (front < back && children[front] == child) return erase_at(front);
    ++front;
  }
}

// Replaces the whole list without looking at the old one; parent fields of the old and new
// children are not changed here. It also sends VisibilityChanged, which add_child does not.
void Widget::set_children(std::vector<Handle<UiNode>> list) {
  invalidate_layout();
  send_layout_event(LayoutEventKind::VisibilityChanged);
  children = std::move(list);
}

// Searches depth first and does not count the widget itself. There is no limit on the depth, so
// the child lists have to form a tree: a loop among them would never end.
bool Widget::has_descendant(Handle<UiNode> node, const UserInterface& ui) const {
  for (const Handle<UiNode> child : children) {
    if (child == node) return true;
    if (ui.node(child).widget().has_descendant(node, ui)) return true;
  }
  return false;
}

Handle<UiNode> Widget::find_by_criteria_up(Handle<UiNode> start, const UserInterface& ui,
                                          const std::function<bool(const UiNode&)>& predicate) {
  Handle<UiNode> handle = start;
  // The start node itself is tested first. The step limit ends the walk even if parent links run
  // in a circle, since no proper chain is longer than the number of node records.
  for (usize steps = 0; handle.is_some() && steps <= ui.nodes().record_count(); ++steps) {
    const UiNode* node = ui.try_get(handle);
    // A handle without a live node ends the search with NONE, the same result as reaching the top
    // without a match.
    if (node == nullptr) break;
    if (predicate(*node)) return handle;
    handle = node->widget().parent;
  }
  return Handle<UiNode>::NONE;
}

// The visual transform leads from local to screen coordinates, so its inverse leads back. For a
// widget moved by (100, 50), the screen point (110, 55) becomes (10, 5).
glm::vec2 Widget::screen_to_local(glm::vec2 point) const {
  return layout_math::transform_point(layout_math::inverse_or_zero(visual_transform), point);
}

// The box is aligned to the screen axes, so for a rotated widget it is larger than the widget
// itself.
Rect<f32> Widget::screen_bounds() const {
  return layout_math::transform_rect_bounds(visual_transform, glm::vec2(0.0f), actual_local_size);
}

glm::vec2 Widget::actual_initial_size() const {
  // Same sum as in actual_global_size, but through the inverse transform.
  const glm::mat3 inv = layout_math::inverse_or_zero(visual_transform);
  const glm::vec2 s = actual_local_size;
  return {std::abs(inv[0][0] * s.x) + std::abs(inv[1][0] * s.y), std::abs(inv[0][1] * s.x) + std::abs(inv[1][1] * s.y)};
}

glm::vec2 Widget::actual_global_size() const {
  const glm::mat3& m = visual_transform;
  const glm::vec2 s = actual_local_size;
  // Width and height of the box around the transformed size; glm indexes by column first, and the
  // translation column plays no part. Absolute values keep rotated or mirrored parts from
  // cancelling out. A quarter turn of a 100 by 20 widget gives |0 * 100| + |-1 * 20| = 20 wide and
  // 100 high.
  return {std::abs(m[0][0] * s.x) + std::abs(m[1][0] * s.y), std::abs(m[0][1] * s.x) + std::abs(m[1][1] * s.y)};
}

// Messages for other widgets, and messages that carry something other than a WidgetMessage, are
// left alone.
void Widget::handle_routed_message(UserInterface& ui, const UiMessage& message) {
  if (!message.is_for(handle)) return;
  const WidgetMessage* msg = message.data<WidgetMessage>();
  if (msg == nullptr) return;
  using M = WidgetMessage;
  // The chain has no final else: a message kind without a branch here compiles and does nothing.
  // Most layout properties are compared with the present value first, so that repeating a message
  // does not start another layout pass.
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, M::Background>) {
          // A brush affects only the picture, so measure and arrange stay valid.
          invalidate_visual();
          background.replace_and_mark(c.brush);
        } else if constexpr (std::is_same_v<C, M::Foreground>) {
          invalidate_visual();
          foreground.replace_and_mark(c.brush);
        } else if constexpr (std::is_same_v<C, M::Name>) {
          name = ImmutableString(c.name);
        } else if constexpr (std::is_same_v<C, M::Width>) {
          // Because a NaN counts as different, a NaN width goes through and invalidates the layout
          // even when the width is NaN already.
          if (differs(c.value, width.get())) set_width_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::Height>) {
          if (differs(c.value, height.get())) set_height_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::VerticalAlignment>) {
          if (c.value != vertical_alignment.get()) set_vertical_alignment_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::HorizontalAlignment>) {
          if (c.value != horizontal_alignment.get()) set_horizontal_alignment_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::MaxSize>) {
          if (differs(c.value, max_size.get())) set_max_size_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::MinSize>) {
          if (differs(c.value, min_size.get())) set_min_size_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::Row>) {
          if (c.value != row.get()) set_row_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::Column>) {
          if (c.value != column.get()) set_column_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::Margin>) {
          if (!(c.value == margin.get())) set_margin_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::HitTestVisibility>) {
          hit_test_visibility.replace_and_mark(c.value);
        } else if constexpr (std::is_same_v<C, M::Visibility>) {
          if (c.value != visibility.get()) set_visibility_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::ZIndex>) {
          if (c.value != z_index.get()) {
            // Stored before the events go out, and only when the value really changes.
            z_index.replace_and_mark(c.value);
            notify_z_index_changed();
            invalidate_layout();
          }
        } else if constexpr (std::is_same_v<C, M::DesiredPosition>) {
          if (differs(c.value, desired_local_position.get())) set_desired_local_position_notify(c.value);
        } else if constexpr (std::is_same_v<C, M::Enabled>) {
          // Not compared first, so each Enabled message invalidates the layout even if it repeats
          // the present state.
          invalidate_layout();
          enabled.replace_and_mark(c.value);
        } else if constexpr (std::is_same_v<C, M::Cursor>) {
          cursor.replace_and_mark(c.value);
        } else if constexpr (std::is_same_v<C, M::Opacity>) {
          invalidate_visual();
          opacity.replace_and_mark(c.value);
        } else if constexpr (std::is_same_v<C, M::LayoutTransform>) {
          if (!(c.value == layout_transform)) set_layout_transform(c.value);
        } else if constexpr (std::is_same_v<C, M::RenderTransform>) {
          // The render transform takes no part in measuring or arranging, so a transform event is
          // enough, in contrast to the layout transform above.
          render_transform = c.value;
          send_layout_event(LayoutEventKind::TransformChanged);
        } else if constexpr (std::is_same_v<C, M::SortChildren>) {
          // The comparison may be absent; the order then stays as it is, though the layout is
          // still invalidated.
          if (c.predicate.compare) {
            const auto& compare = *c.predicate.compare;
            // Stable, so children that compare as equal keep their order. The comparison receives
            // the interface while the sort is running and must not change this list, or the
            // iterators would no longer hold.
            std::stable_sort(children.begin(), children.end(), [&](Handle<UiNode> a, Handle<UiNode> b) {
              return compare(a, b, ui) == Ordering::Less;
            });
          }
          invalidate_layout();
        } else if constexpr (std::is_same_v<C, M::Style>) {
          invalidate_visual();
          // Both brushes are brought up to date with the new style before the widget adopts it.
          // Properties that were not built from the style are not touched here.
          background.get_mut().update(c.style);
          foreground.get_mut().update(c.style);
          style = c.style;
        }
      },
      msg->value);
}

// ---- Saving ------------------------------------------------------------------------------------

VisitResult Widget::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  // Kept apart from the region so that the keys can also be visited inside a region which the
  // caller has already entered.
  return visit_keys(visitor);
}

// The key names are the saved format. Since the results are dropped, a renamed key raises no
// error: the field of an older file just keeps its default. User data and layout results such as
// desired_size have no key and are not saved.
VisitResult Widget::visit_keys(Visitor& visitor) {
  // Every key on its own: a bad one leaves its field as it was.
  const auto key = [&](std::string_view name, auto& value) { (void)torvu::visit(name, value, visitor); };
  key("Handle", handle);
  key("Name", name);
  key("DesiredLocalPosition", desired_local_position);
  key("Width", width);
  key("Height", height);
  key("MinSize", min_size);
  key("MaxSize", max_size);
  key("Background", background);
  key("Foreground", foreground);
  key("Row", row);
  key("Column", column);
  key("VerticalAlignment", vertical_alignment);
  key("HorizontalAlignment", horizontal_alignment);
  key("Margin", margin);
  key("Visibility", visibility);
  key("GlobalVisibility", global_visibility);
  key("Children", children);
  key("Parent", parent);
  key("IsMouseDirectlyOver", is_mouse_directly_over);
  key("HitTestVisibility", hit_test_visibility);
  key("ZIndex", z_index);
  key("AllowDrag", allow_drag);
  key("AllowDrop", allow_drop);
  key("Style", style);
  key("DrawOnTop", draw_on_top);
  key("Enabled", enabled);
  key("Cursor", cursor);
  key("Opacity", opacity);
  key("Tooltip", tooltip);
  key("TooltipTime", tooltip_time);
  key("ContextMenu", context_menu);
  key("ClipToBounds", clip_to_bounds);
  key("LayoutTransform", layout_transform);
  key("RenderTransform", render_transform);
  key("VisualTransform", visual_transform);
  key("PreviewMessages", preview_messages);
  key("HandleOsEvents", handle_os_events);
  key("TabIndex", tab_index);
  key("TabStop", tab_stop);
  key("NeedUpdate", need_update);
  key("IgnoreLayoutRounding", ignore_layout_rounding);
  key("AcceptsInput", accepts_input);
  key("Id", id);
  key("IsResourceInstanceRoot", is_resource_instance_root);
  key("Resource", resource);
  key("Material", material);
  key("OriginalHandleInResource", original_handle_in_resource);
  if (visitor.is_reading()) {
    // The layout clamps need min <= max and no NaN; a file may hold anything.
    glm::vec2 lo = min_size.get();
    glm::vec2 hi = max_size.get();
    bool repaired = false;
    for (int axis = 0; axis < 2; ++axis) {
      // NaN goes first, because each comparison with NaN is false and the check of the order below
      // would let it pass. A minimum of (50, NaN) with a maximum of (20, NaN) becomes (50, 0) and
      // (50, infinity): the minimum wins over a smaller maximum.
      if (std::isnan(lo[axis])) lo[axis] = 0.0f, repaired = true;
      if (std::isnan(hi[axis])) hi[axis] = kInfinity, repaired = true;
      if (hi[axis] < lo[axis]) hi[axis] = lo[axis], repaired = true;
    }
    if (repaired) {
      // Logged before the repair is written back, so the text shows the limits as they were read.
      Log::warn(fmt::format("Widget {} has inconsistent size limits (min {}, max {}); they were repaired.",
                            name.as_str(), ui_text::vec2_text(min_size.get()), ui_text::vec2_text(max_size.get())));
      // Goes through the silent accessor and not through replace_and_mark as the setters do, so
      // the repair is not marked as a change someone made.
      min_size.get_value_mut_silent() = lo;
      max_size.get_value_mut_silent() = hi;
    }
  }
  // Reached whatever the single keys did, so visit() can fail only on entering its region.
  return {};
}

std::string Widget::debug(bool) const {
  using ui_text::float_text;
  using ui_text::vec2_text;
  // A selection and not the full state, as the closing dots show; children appear as a count. The
  // arguments must keep the order of the placeholders.
  return fmt::format(
      "Widget {{ handle: {}, name: {}, desired_local_position: {}, width: {}, height: {}, min_size: {}, max_size: {}, "
      "visibility: {}, global_visibility: {}, children: {}, parent: {}, enabled: {}, desired_size: {}, "
      "actual_local_position: {}, actual_local_size: {}, .. }}",
      handle, name.debug(), vec2_text(desired_local_position.get()), float_text(width.get()), float_text(height.get()),
      vec2_text(min_size.get()), vec2_text(max_size.get()), visibility.get(), global_visibility, children.size(),
      parent, enabled.get(), vec2_text(desired_size), vec2_text(actual_local_position),
      vec2_text(actual_local_size));
}

// ---- WidgetBuilder -----------------------------------------------------------------------------

WidgetBuilder::WidgetBuilder()
    : width(std::numeric_limits<f32>::quiet_NaN()), height(std::numeric_limits<f32>::quiet_NaN()), id(Uuid::new_v4()) {}

// Copying keeps the id drawn in the constructor, so widgets built from copies of one builder share
// it unless it is set anew. User data is held by a shared pointer, so copies point to the same
// object.
WidgetBuilder::WidgetBuilder(const WidgetBuilder&) = default;
WidgetBuilder& WidgetBuilder::operator=(const WidgetBuilder&) = default;
WidgetBuilder::WidgetBuilder(WidgetBuilder&&) noexcept = default;
WidgetBuilder& WidgetBuilder::operator=(WidgetBuilder&&) noexcept = default;
WidgetBuilder::~WidgetBuilder() = default;

// Setters work on an rvalue and return a reference to the same builder, so a chain belongs in one
// expression that ends in build(). A reference kept from a temporary builder would dangle after
// that expression.
#define TORVU_WIDGET_BUILDER_DEFINE_SETTER(field, Type)        \
  WidgetBuilder&& WidgetBuilder::with_##field(Type value) && { \
    field = std::move(value);                                  \
    return std::move(*this);                                   \
  }
TORVU_WIDGET_BUILDER_PLAIN_SETTERS(TORVU_WIDGET_BUILDER_DEFINE_SETTER)
#undef TORVU_WIDGET_BUILDER_DEFINE_SETTER

WidgetBuilder&& WidgetBuilder::with_name(std::string_view text) && {
  // Takes its own copy, so the text need not outlive the call.
  name = std::string(text);
  return std::move(*this);
}

WidgetBuilder&& WidgetBuilder::with_min_size(glm::vec2 size) && {
  // Stays unset unless called, and build_with_style then falls back to zero.
  min_size = size;
  return std::move(*this);
}

WidgetBuilder&& WidgetBuilder::with_max_size(glm::vec2 size) && {
  // Stays unset unless called, and build_with_style then falls back to infinity.
  max_size = size;
  return std::move(*this);
}

WidgetBuilder&& WidgetBuilder::with_child(Handle<UiNode> handle) && {
  // An empty handle is dropped, so the result of an optional part can be passed in without a
  // check.
  if (handle.is_some()) children.push_back(handle);
  return std::move(*this);
}

WidgetBuilder&& WidgetBuilder::with_children(std::initializer_list<Handle<UiNode>> handles) && {
  for (const Handle<UiNode> h : handles)
    if (h.is_some()) children.push_back(h);
  return std::move(*this);
}

WidgetBuilder&& WidgetBuilder::with_children(std::span<const Handle<UiNode>> handles) && {
  for (const Handle<UiNode> h : handles)
    if (h.is_some()) children.push_back(h);
  return std::move(*this);
}

WidgetBuilder&& WidgetBuilder::with_user_data_value_opt(std::optional<std::any> value) && {
  // An empty optional leaves user data from an earlier call in place and does not clear it.
  if (value) user_data = std::make_shared<UserData>(std::move(*value));
  return std::move(*this);
}

Widget WidgetBuilder::build(const BuildContext& ctx) && { return std::move(*this).build_with_style(ctx.style); }

// Moves material, brushes, children and tooltip out of the builder, which is used up afterwards.
// The widget's handle, parent and layout event sender are not set here; that is left to whoever
// puts the widget into an interface.
Widget WidgetBuilder::build_with_style(const StyleResource& style_resource) && {
  Widget w(std::move(material));
  w.name = ImmutableString(name);
  w.desired_local_position = InheritableVariable<glm::vec2>(desired_local_position);
  // Still NaN if no width was given, as set in the builder's constructor; the same holds for the
  // height.
  w.width = InheritableVariable<f32>(width);
  w.height = InheritableVariable<f32>(height);
  // Without limits from the caller the range runs from zero to infinity, which keeps the minimum
  // at or below the maximum, as the layout clamps need.
  w.min_size = InheritableVariable<glm::vec2>(min_size.value_or(glm::vec2(0.0f)));
  w.max_size = InheritableVariable<glm::vec2>(max_size.value_or(glm::vec2(kInfinity)));
  // A brush from the caller wins; the style is asked only when none was given.
  w.background = InheritableVariable<StyledProperty<Brush>>(
      background ? std::move(*background) : style_brush(style_resource, "Global.Brush.Primary"));
  w.foreground = InheritableVariable<StyledProperty<Brush>>(
      foreground ? std::move(*foreground) : style_brush(style_resource, "Global.Brush.Foreground"));
  w.row = InheritableVariable<usize>(row);
  w.column = InheritableVariable<usize>(column);
  w.vertical_alignment = InheritableVariable<VerticalAlignment>(vertical_alignment);
  w.horizontal_alignment = InheritableVariable<HorizontalAlignment>(horizontal_alignment);
  w.margin = InheritableVariable<Thickness>(margin);
  w.visibility = InheritableVariable<bool>(visibility);
  w.global_visibility = true;
  w.children = std::move(children);
  w.hit_test_visibility = InheritableVariable<bool>(hit_test_visibility);
  w.z_index = InheritableVariable<usize>(z_index);
  w.allow_drag = InheritableVariable<bool>(allow_drag);
  w.allow_drop = InheritableVariable<bool>(allow_drop);
  // The widget keeps the style it was built with, next to the brushes that were looked up in it.
  w.style = style_resource;
  w.user_data = std::move(user_data);
  w.draw_on_top = InheritableVariable<bool>(draw_on_top);
  w.enabled = InheritableVariable<bool>(enabled);
  w.cursor = InheritableVariable<std::optional<CursorIcon>>(cursor);
  w.opacity = InheritableVariable<std::optional<f32>>(opacity);
  w.tooltip = std::move(tooltip);
  w.tooltip_time = tooltip_time;
  w.context_menu = std::move(context_menu);
  w.clip_to_bounds = InheritableVariable<bool>(clip_to_bounds);
  w.layout_transform = layout_transform;
  w.render_transform = render_transform;
  // Identity to begin with, so until it is replaced screen and local coordinates are the same.
  w.visual_transform = glm::mat3(1.0f);
  w.preview_messages = preview_messages;
  w.handle_os_events = handle_os_events;
  w.tab_index = InheritableVariable<std::optional<usize>>(tab_index);
  w.tab_stop = InheritableVariable<bool>(tab_stop);
  w.need_update = need_update;
  w.accepts_input = accepts_input;
  w.id = id;
  return w;
}

}  // namespace torvu
