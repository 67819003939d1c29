/*
 * Lays out children either in one line or in lines that wrap. Both panels follow the two layout
 * passes: measuring asks each child for its desired size, and arranging reads those stored sizes
 * to place the children, so it relies on measuring having run first. The wrapping panel uses one
 * line-breaking routine for both passes and works in lengths along and across the line, which lets
 * the same code serve both orientations. A request that changes the orientation invalidates the
 * layout so that both passes run again.
 */
#include "torvu-ui/stack_panel.hpp"

#include <limits>

#include "control_helpers.hpp"
#include "layout_math.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"

namespace torvu {

namespace stack_panel_cpp {

// Used as a constraint, it lets a child take whatever length it wants on that axis.
constexpr f32 kStackPanelInf = std::numeric_limits<f32>::infinity();

const char* orientation_name(Orientation o) { return o == Orientation::Vertical ? "Vertical" : "Horizontal"; }

// Lengths along the line (main) and across it (cross) for a panel of the given orientation:
// a vertical wrap panel fills columns, so its lines run along y.
glm::vec2 along(glm::vec2 v, bool horizontal_lines) { return horizontal_lines ? v : glm::vec2(v.y, v.x); }

}  // namespace stack_panel_cpp

using namespace stack_panel_cpp;

std::string StackPanelMessage::debug() const {
  return fmt::format("Orientation({})", orientation_name(value.value));
}

std::string WrapPanelMessage::debug() const { return fmt::format("Orientation({})", orientation_name(value.value)); }

// Sums the children along the stacking axis and takes the largest across it. Vertical children of
// 50x20 and 80x30 give 80x50; no children give zero.
glm::vec2 StackPanel::measure_override(const UserInterface& ui, glm::vec2 available) const {
  const bool vertical = orientation.get() == Orientation::Vertical;
  glm::vec2 constraint;
  // Limits out of order or NaN follow the core's layout: the larger bound wins, NaN is unbounded.
  if (vertical) {
    const f32 explicit_width = widget.width.get();
    // NaN stands for a width that is not set, and then the offered width is used. With 300 offered
    // and a maximum of 200, the children are measured against 200.
    const f32 w = std::isnan(explicit_width) ? available.x : explicit_width;
    constraint = glm::vec2(layout_math::clamp_safe(w, widget.min_size.get().x, widget.max_size.get().x), kStackPanelInf);
  } else {
    const f32 explicit_height = widget.height.get();
    const f32 h = std::isnan(explicit_height) ? available.y : explicit_height;
    constraint = glm::vec2(kStackPanelInf, layout_math::clamp_safe(h, widget.min_size.get().y, widget.max_size.get().y));
  }
  glm::vec2 desired(0.0f);
  for (const Handle<UiNode> child : widget.children) {
    // Measuring a child is what updates the desired size read on the next line, so the order
    // matters.
    ui.measure_node(child, constraint);
    const glm::vec2 size = ui.node(child).widget().desired_size;
    if (vertical) {
      if (size.x > desired.x) desired.x = size.x;
      desired.y += size.y;
    } else {
      desired.x += size.x;
      if (size.y > desired.y) desired.y = size.y;
    }
  }
  return desired;
}

// Places the children one after another from zero in the panel's own coordinates, giving each its
// desired length along the stack and the panel's extent across it.
glm::vec2 StackPanel::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  using control_helpers::max_keep;
  if (orientation.get() == Orientation::Vertical) {
    f32 w = final_size.x;
    f32 y = 0.0f;
    for (const Handle<UiNode> child : widget.children) {
      const glm::vec2 size = ui.node(child).widget().desired_size;
      // The width can only grow during the loop. With a final width of 100 and children of 80, 120
      // and 90, they are given 100, 120 and 120.
      w = max_keep(w, size.x);
      ui.arrange_node(child, Rect<f32>(0.0f, y, w, size.y));
      y += size.y;
    }
    // The result may exceed the size handed in: a height of 40 with two children of 30 returns 60.
    return glm::vec2(w, max_keep(final_size.y, y));
  }
  // The same steps with the axes exchanged: height grows, and x advances.
  f32 h = final_size.y;
  f32 x = 0.0f;
  for (const Handle<UiNode> child : widget.children) {
    const glm::vec2 size = ui.node(child).widget().desired_size;
    h = max_keep(h, size.y);
    ui.arrange_node(child, Rect<f32>(x, 0.0f, size.x, h));
    x += size.x;
  }
  return glm::vec2(max_keep(final_size.x, x), h);
}

void StackPanel::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const auto* msg = control_helpers::request_for<StackPanelMessage>(message, widget.handle);
  // Asking for the orientation already in use does nothing, which spares a layout pass.
  if (msg == nullptr || msg->value.value == orientation.get()) return;
  orientation.replace_and_mark(msg->value.value);
  // Both layout passes read the orientation, so without this the children would keep their old
  // places until something else invalidated the panel.
  widget.invalidate_layout();
}

VisitResult StackPanel::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return orientation.visit("Orientation", visitor);
}

WidgetConstructor StackPanel::constructor() {
  return WidgetConstructor::of<StackPanel>()
      .with_variant("Stack Panel",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          StackPanelBuilder(WidgetBuilder().with_name("Stack Panel")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

Handle<UiNode> StackPanelBuilder::build(const BuildContext& ctx) && {
  StackPanel panel(std::move(widget_builder_).build(ctx));
  // A builder that was given no orientation stacks vertically.
  panel.orientation = InheritableVariable<Orientation>(orientation_.value_or(Orientation::Vertical));
  return ctx.add(std::move(panel));
}

// ---- Wrap panel ---------------------------------------------------------------------------------

namespace stack_panel_cpp {

// Breaks the children into lines against `limit` along the line axis; sizes in (main, cross).
template <class F>
void break_lines(const UserInterface& ui, const std::vector<Handle<UiNode>>& children, bool horizontal_lines,
                 f32 limit, F&& finish_line) {
  // The open line covers the children from start up to, but not including, i; length and thickness
  // describe just that line and are reset whenever it is closed.
  usize start = 0;
  f32 length = 0.0f;
  f32 thickness = 0.0f;
  for (usize i = 0; i < children.size(); ++i) {
    const glm::vec2 size = along(ui.node(children[i]).widget().desired_size, horizontal_lines);
    // With limit 100 and lengths 60, 30 and 20, the first two make 90; adding 20 would give 110,
    // so the line [0, 2) closes and the third child opens the next. The test is strict, so an
    // exact fit stays. A first child longer than the limit closes an empty line of zero thickness
    // and then stands in a line of its own.
    if (length + size.x > limit) {
      finish_line(start, i, length, thickness);
      start = i;
      length = 0.0f;
      thickness = 0.0f;
    }
    length += size.x;
    thickness = control_helpers::max_keep(thickness, size.y);
  }
  // Runs even when there are no children, so a caller gets at least one line; the wrapping arrange
  // depends on that.
  finish_line(start, children.size(), length, thickness);
}

}  // namespace stack_panel_cpp

glm::vec2 WrapPanel::measure_override(const UserInterface& ui, glm::vec2 available) const {
  // Children are measured without limits on both axes, because the available length decides where
  // lines break and not how large a child may be.
  for (const Handle<UiNode> child : widget.children) ui.measure_node(child, glm::vec2(kStackPanelInf));
  if (widget.children.empty()) return glm::vec2(0.0f);
  const bool horizontal = orientation.get() == Orientation::Horizontal;
  f32 longest = 0.0f;
  f32 total = 0.0f;
  // Horizontal children of 60x20, 30x30 and 20x20 against a width of 100 give lines of 90x30 and
  // 20x20, so the result is 90 wide and 30 + 20 = 50 high.
  break_lines(ui, widget.children, horizontal, along(available, horizontal).x,
              [&](usize, usize, f32 length, f32 thickness) {
                longest = control_helpers::max_keep(longest, length);
                total += thickness;
              });
  // Swapping the axes twice restores them, so the function that turned x and y into line lengths
  // also turns them back.
  return along(glm::vec2(longest, total), horizontal);
}

glm::vec2 WrapPanel::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  const bool horizontal = orientation.get() == Orientation::Horizontal;
  // The lines are rebuilt on each arrange; without the clear, those of the previous pass would be
  // placed again.
  lines.clear();
  f32 offset = 0.0f;
  break_lines(ui, widget.children, horizontal, along(final_size, horizontal).x,
              [&](usize start, usize end, f32 length, f32 thickness) {
                const glm::vec2 pos = along(glm::vec2(0.0f, offset), horizontal);
                const glm::vec2 size = along(glm::vec2(length, thickness), horizontal);
                lines.push_back(WrapLine{start, end, Rect<f32>(pos, size)});
                offset += thickness;
              });
  // Placing waits until the lines are complete, because a child is stretched to the thickness of
  // its line, and that is known only once the line's last child has been seen.
  for (const WrapLine& line : lines) {
    const glm::vec2 origin = along(line.bounds.position, horizontal);
    const f32 thickness = along(line.bounds.size, horizontal).y;
    f32 cursor = origin.x;
    // The end index is exclusive, so an empty line places nothing.
    for (usize i = line.start; i < line.end; ++i) {
      const Handle<UiNode> child = widget.children[i];
      const f32 length = along(ui.node(child).widget().desired_size, horizontal).x;
      ui.arrange_node(child, Rect<f32>(along(glm::vec2(cursor, origin.y), horizontal),
                                       along(glm::vec2(length, thickness), horizontal)));
      cursor += length;
    }
  }
  // The list cannot be empty here, as the line breaking reports a final line even for a panel
  // without children.
  const f32 last_length = along(lines.back().bounds.size, horizontal).x;
  return along(glm::vec2(control_helpers::max_keep(along(final_size, horizontal).x, last_length), offset), horizontal);
}

void WrapPanel::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const auto* msg = control_helpers::request_for<WrapPanelMessage>(message, widget.handle);
  if (msg == nullptr || msg->value.value == orientation.get()) return;
  orientation.replace_and_mark(msg->value.value);
  widget.invalidate_layout();
}

// The computed lines are not stored, since arranging derives them again.
VisitResult WrapPanel::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return orientation.visit("Orientation", visitor);
}

WidgetConstructor WrapPanel::constructor() {
  return WidgetConstructor::of<WrapPanel>()
      .with_variant("Wrap Panel",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          WrapPanelBuilder(WidgetBuilder().with_name("Wrap Panel")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

Handle<UiNode> WrapPanelBuilder::build(const BuildContext& ctx) && {
  WrapPanel panel(std::move(widget_builder_).build(ctx));
  // Vertical by default, which for this panel means that children run down a column and wrap into
  // the next one.
  panel.orientation = InheritableVariable<Orientation>(orientation_.value_or(Orientation::Vertical));
  return ctx.add(std::move(panel));
}

TORVU_INSTANTIATE_WIDGET(StackPanel)
TORVU_INSTANTIATE_WIDGET(WrapPanel)

}  // namespace torvu
