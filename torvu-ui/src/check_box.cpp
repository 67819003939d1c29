/*
 * Implements a three-state box (true, false or undefined) that shows one of three marks beside
 * optional content. Pointer and key input does not change the state directly: it becomes a check
 * request that the widget sends to itself. The same handler later receives that request, stores
 * the value, answers it and switches the marks by visibility messages. The builder sets up the
 * same arrangement without messages, so the state and the visible mark already agree when the
 * widget is added.
 */
#include "torvu-ui/check_box.hpp"

#include "control_helpers.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"

namespace torvu {

namespace check_box_cpp {

std::string state_text(std::optional<bool> state) {
  return state ? fmt::format("Some({})", *state) : std::string("None");
}

// Sets visibility straight on the node while building, where the running widget uses messages
// instead. An unchanged value is skipped, so no needless notification goes out.
void show_if(UserInterface& ui, Handle<UiNode> mark, bool visible) {
  Widget& w = ui.node_mut(mark).widget_mut();
  if (w.visibility.get() != visible) w.set_visibility_notify(visible);
}

// Shared by the three default marks, which differ only in the base widget and stroke passed in.
// The corner radius comes from the style, and padding by that radius is turned off.
Handle<UiNode> plain_mark(const BuildContext& ctx, WidgetBuilder base, StyledProperty<Thickness> stroke) {
  return BorderBuilder(std::move(base))
      .with_stroke_thickness(std::move(stroke))
      .with_corner_radius(style_number(ctx.style, "CheckBox.CornerRadius"))
      .with_pad_by_corner_radius(false)
      .build(ctx);
}

}  // namespace check_box_cpp

std::string CheckBoxMessage::debug() const { return "Check(" + check_box_cpp::state_text(value.value) + ")"; }

void CheckBox::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const WidgetMessage* msg = message.data<WidgetMessage>()) {
    // Input on a descendant counts as input on the box, since the marks and the content sit below
    // it in the tree.
    const bool ours = message.destination() == self || widget.has_descendant(message.destination(), ui);
    const std::optional<bool> state = checked.get();
    if (const auto* down = msg->as<WidgetMessage::MouseDown>()) {
      // Takes the capture only when it is free, so a press does not steal it from another widget.
      if (ours && down->button == MouseButton::Kind::Left && ui.captured_node.is_none()) ui.captured_node = self;
    } else if (const auto* up = msg->as<WidgetMessage::MouseUp>()) {
      if (ours && up->button == MouseButton::Kind::Left) {
        ui.captured_node = Handle<UiNode>();
        // Only asks for the new state; the request branch below stores it. True becomes false,
        // false becomes true, and undefined becomes true.
        ui.send(self, CheckBoxMessage(CheckBoxMessage::Check{state ? !*state : true}));
      }
    } else if (const auto* key = msg->as<WidgetMessage::KeyDown>()) {
      if (!message.handled() && key->key == KeyCode::Space) {
        // An undefined box stays undefined by key; a click makes it checked.
        ui.send(self, CheckBoxMessage(CheckBoxMessage::Check{state ? std::optional<bool>(!*state) : std::nullopt}));
        message.set_handled(true);
      }
    }
    return;
  }
  const CheckBoxMessage* msg = control_helpers::request_for<CheckBoxMessage>(message, self);
  if (msg == nullptr) return;
  const std::optional<bool> value = msg->value.value;
  // A request for the current state ends here, with no response and no messages to the marks.
  if (value == checked.get()) return;
  checked.replace_and_mark(value);
  ui.try_send_response(message);
  // With no check mark the state has still been stored and answered; only the switching of marks
  // is skipped.
  if (check_mark.get().is_none()) return;
  const auto visibility = [&](Handle<UiNode> mark, bool visible) {
    ui.send(mark, WidgetMessage(WidgetMessage::Visibility{visible}));
  };
  // Exactly one of the three conditions holds for each state. For false, value_or gives false, the
  // second test gives true and the third gives false, so only the uncheck mark shows.
  visibility(check_mark.get(), value.value_or(false));
  visibility(uncheck_mark.get(), value.has_value() && !*value);
  visibility(undefined_mark.get(), !value.has_value());
}

VisitResult CheckBox::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(checked.visit("Checked", visitor));
  TORVU_VISIT_TRY(check_mark.visit("CheckMark", visitor));
  TORVU_VISIT_TRY(uncheck_mark.visit("UncheckMark", visitor));
  return undefined_mark.visit("UndefinedMark", visitor);
}

WidgetConstructor CheckBox::constructor() {
  return WidgetConstructor::of<CheckBox>()
      .with_variant("CheckBox",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          CheckBoxBuilder(WidgetBuilder().with_name("CheckBox")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> CheckBoxBuilder::build(const BuildContext& ctx) && {
  using namespace check_box_cpp;
  UserInterface& ui = ctx.ui();
  const Brush clear = Brush::solid(Color(0, 0, 0, 0));
  // A mark supplied by the caller skips this default, but it still gets its visibility below and
  // is linked into the background like the others.
  if (check_mark_.is_none()) {
    // The size is read once: a later style does not resize the icon.
    const f32 size = style_number(ctx.style, "CheckBox.CheckMarkSize").get();
    const Handle<UiNode> icon =
        ImageBuilder(WidgetBuilder().with_width(size).with_height(size)).with_opt_texture(*CHECK).build(ctx);
    check_mark_ = plain_mark(ctx,
                             WidgetBuilder().with_background(style_brush(ctx.style, "Global.Brush.BrightBlue")).with_child(icon),
                             Thickness::zero());
  }
  // An empty optional equals neither true nor false, so an undefined state hides both the check
  // mark and the uncheck mark.
  show_if(ui, check_mark_, checked_ == std::optional<bool>(true));
  if (uncheck_mark_.is_none()) {
    // Both brushes have zero alpha, so this default takes up space but paints nothing visible: an
    // unchecked box looks empty.
    uncheck_mark_ = plain_mark(ctx,
                               WidgetBuilder()
                                   .with_margin(Thickness::uniform(3.0f))
                                   .with_width(10.0f)
                                   .with_height(9.0f)
                                   .with_background(clear)
                                   .with_foreground(clear),
                               Thickness::zero());
  }
  show_if(ui, uncheck_mark_, checked_ == std::optional<bool>(false));
  if (undefined_mark_.is_none()) {
    undefined_mark_ = plain_mark(ctx,
                                 WidgetBuilder()
                                     .with_margin(Thickness::uniform(4.0f))
                                     .with_background(style_brush(ctx.style, "Global.Brush.Bright"))
                                     .with_foreground(clear),
                                 Thickness::uniform(1.0f));
  }
  show_if(ui, undefined_mark_, !checked_.has_value());
  // The content goes in the second grid column, to the right of the box, which is placed in the
  // first.
  if (content_.is_some()) {
    Widget& w = ui.node_mut(content_).widget_mut();
    w.row.replace_and_mark(0);
    w.column.replace_and_mark(1);
  }
  if (background_.is_none()) {
    background_ = BorderBuilder(WidgetBuilder()
                                    .with_vertical_alignment(VerticalAlignment::Center)
                                    .with_background(style_brush(ctx.style, "Global.Brush.Darkest"))
                                    .with_foreground(style_brush(ctx.style, "Global.Brush.Light")))
                      .with_stroke_thickness(style_thickness(ctx.style, "CheckBox.BorderThickness"))
                      .with_corner_radius(style_number(ctx.style, "CheckBox.CornerRadius"))
                      .with_pad_by_corner_radius(false)
                      .build(ctx);
  }
  {
    Widget& w = ui.node_mut(background_).widget_mut();
    w.row.replace_and_mark(0);
    w.column.replace_and_mark(0);
    glm::vec2 min = w.min_size.get();
    // A side below 0.01 counts as unset and becomes 18, also on a background the caller supplied.
    // A minimum of (0, 30) becomes (18, 30), while (24, 30) is left alone.
    if (min.x < 0.01f) min.x = 18.0f;
    if (min.y < 0.01f) min.y = 18.0f;
    if (min != w.min_size.get()) w.min_size.replace_and_mark(min);
  }
  // All three marks share one parent and so one place; the visibility rule decides which of them
  // is seen.
  for (const Handle<UiNode> mark : {check_mark_, uncheck_mark_, undefined_mark_}) (void)ctx.link(mark, background_);
  // The first column is as wide as the box needs, and the second takes the rest for the content.
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(background_).with_child(content_))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .add_column(GridDimension::stretch())
                                  .build(ctx);
  CheckBox box(std::move(widget_builder_).with_accepts_input(true).with_child(grid).build(ctx));
  // Set directly, before the widget joins the interface. The value must be the one given to
  // show_if above, since no message will correct the marks later.
  box.checked = InheritableVariable<std::optional<bool>>(checked_);
  box.check_mark = InheritableVariable<Handle<UiNode>>(check_mark_);
  box.uncheck_mark = InheritableVariable<Handle<UiNode>>(uncheck_mark_);
  box.undefined_mark = InheritableVariable<Handle<UiNode>>(undefined_mark_);
  return ctx.add(std::move(box));
}

TORVU_INSTANTIATE_WIDGET(CheckBox)

}  // namespace torvu
