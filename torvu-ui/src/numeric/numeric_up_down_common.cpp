// The numeric field's parts that do not depend on the scalar type, and its arrow buttons.
#include <functional>
#include <utility>

#include <fmt/format.h>

#include "numeric_up_down_parts.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu {

// Builds the widget tree of a numeric field, sorts incoming messages into routes and writes debug
// texts, all without knowing the scalar type: values arrive as finished text or as reflection
// references. The handles that build_tree returns are the ones route_input, clicked_arrow and
// field_text later need to recognise the field's parts. An arrow key is turned into a Click on the
// matching arrow button, so keys and mouse clicks meet again in clicked_arrow. The functions keep
// no field state of their own; value, bounds and drag stay with the caller.
Handle<Button> make_button(const BuildContext& ctx, ArrowHeading direction, usize row, bool editable) {
  // The decorator and the arrow image come before the button, because the button builder takes
  // their finished handles.
  const Handle<UiNode> back =
      DecoratorBuilder(
          BorderBuilder(WidgetBuilder().with_foreground(style_brush(ctx.style, "Global.Brush.Lighter")))
              .with_corner_radius(2.0f)
              .with_pad_by_corner_radius(false))
          .with_normal_brush(style_brush(ctx.style, "Global.Brush.Primary"))
          .with_hover_brush(style_brush(ctx.style, "Global.Brush.Light"))
          .with_pressed_brush(style_brush(ctx.style, "Global.Brush.BrightBlue"))
          .with_pressable(true)
          .with_selected(false)
          .build(ctx);
  const Handle<UiNode> arrow = make_arrow_non_uniform_size(ctx, direction, 6.0f, 6.0f);
  // The row places the button in the arrow grid of build_tree: 0 for increase, 1 for decrease.
  const Handle<UiNode> button =
      ButtonBuilder(
          WidgetBuilder().with_enabled(editable).with_margin(Thickness{0.0f, 0.0f, 1.0f, 0.0f}).with_row(row))
          .with_back(back)
          .with_content(arrow)
          .build(ctx);
  // Button builders mark every button as taking keyboard input; these arrows take none.
  ctx.ui().try_get_of_mut<Button>(button)->widget.accepts_input = false;
  return ctx.ui().typed<Button>(button);
}

namespace numeric_detail {

namespace {

// Goes through reflection, so one template prints handles, numbers and whole widgets alike.
template <class V>
std::string common_debug_of(const V& value, bool alternate) {
  std::string out;
  ReflectRef::of(value).fmt(out, alternate);
  return out;
}

}  // namespace

// Works from the inside out, since each builder takes the handles of its children; only the grid
// joins its border by a link once both exist. The text is already formatted by the caller, which
// keeps the scalar type out of here.
BuiltTree build_tree(const BuildContext& ctx, WidgetBuilder widget_builder, std::string text, bool editable) {
  const Handle<UiNode> border =
      BorderBuilder(WidgetBuilder()
                        .with_background(style_brush(ctx.style, "Global.Brush.Dark"))
                        .with_foreground(style_brush(ctx.style, "Global.Brush.Light")))
          .with_corner_radius(4.0f)
          .with_pad_by_corner_radius(false)
          .with_stroke_thickness(Thickness::uniform(1.0f))
          .build(ctx);
  // The same editable flag goes to the text box and to both arrows, so typing and clicking are
  // switched together.
  const Handle<UiNode> field = TextBoxBuilder(WidgetBuilder().with_row(0).with_column(0))
                                   .with_text(std::move(text))
                                   .with_text_commit_mode(TextCommitMode::Changed)
                                   .with_vertical_text_alignment(VerticalAlignment::Center)
                                   .with_horizontal_text_alignment(HorizontalAlignment::Left)
                                   .with_editable(editable)
                                   .build(ctx);
  const Handle<Button> increase = make_button(ctx, ArrowHeading::Up, 0, editable);
  const Handle<Button> decrease = make_button(ctx, ArrowHeading::Down, 1, editable);
  // Two stretch rows share the height equally: with 20 units, each arrow gets a row of 10.
  const Handle<UiNode> arrows = GridBuilder(WidgetBuilder()
                                                .with_column(1)
                                                .with_child(increase)
                                                .with_child(decrease))
                                    .add_column(GridDimension::automatic())
                                    .add_row(GridDimension::stretch())
                                    .add_row(GridDimension::stretch())
                                    .build(ctx);
  // The arrows' automatic column takes the width it needs and the text box stretches over the
  // rest: of 100 units with arrows 10 wide, it gets 90.
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(field).with_child(arrows))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  (void)ctx.link(grid, border);
  // The border is added to the caller's own builder, so settings made there apply to the outermost
  // widget.
  return BuiltTree{std::move(widget_builder).with_child(border).build(ctx), ctx.ui().typed<TextBox>(field),
                   increase, decrease};
}

namespace {

// A press can land on the arrow image or the decorator inside a button, so the test looks through
// the button's subtree instead of comparing handles.
bool is_inside_arrow(const UserInterface& ui, Handle<UiNode> destination, Handle<Button> increase,
                     Handle<Button> decrease) {
  // The handles may come from a file: a missing node or one of another type is no arrow.
  for (const Handle<Button> arrow : {increase, decrease}) {
    const Button* button = ui.try_get_of(arrow);
    if (button != nullptr && button->widget.has_descendant(destination, ui)) return true;
  }
  return false;
}

}  // namespace

// Done tells the caller to stop, while Unrouted leaves the message to be tried as a request to the
// field or as an arrow click. Only Press and Move carry a mouse height.
Routed route_input(UserInterface& ui, UiMessage& message, Widget& widget, Handle<TextBox> field,
                   Handle<Button> increase, Handle<Button> decrease) {
  // Comes first because the early returns below would otherwise skip the widget's own handling.
  widget.handle_routed_message(ui, message);

  if (const TextMessage* text = message.data<TextMessage>();
      text != nullptr && text->as<TextMessage::Text>()) {
    // Text counts as a commit only if the text box sent it and it is unhandled. A display refresh
    // is sent as handled, so it does not come back as typed input to be parsed.
    if (message.is_from(field) && !message.handled()) return {RouteKind::Commit};
    return {RouteKind::Done};
  }
  if (const WidgetMessage* input = message.data<WidgetMessage>()) {
    if (const auto* down = input->as<WidgetMessage::MouseDown>()) {
      // A left press outside the arrows, such as one in the text box, falls through to Done and
      // prepares no drag.
      if (down->button == MouseButton::left() &&
          is_inside_arrow(ui, message.destination(), increase, decrease)) {
        return {RouteKind::Press, down->pos.y};
      }
    } else if (const auto* move = input->as<WidgetMessage::MouseMove>()) {
      // Moves are passed on unconditionally, since the drag state is not known here; handle_routed
      // ignores them when no drag is prepared.
      return {RouteKind::Move, move->pos.y};
    } else if (const auto* key = input->as<WidgetMessage::KeyDown>()) {
      // Nothing is stepped here: the value changes once the posted Click is routed in its turn.
      if (key->key == KeyCode::ArrowUp) ui.post(increase, ButtonMessage(ButtonMessage::Click{}));
      if (key->key == KeyCode::ArrowDown) ui.post(decrease, ButtonMessage(ButtonMessage::Click{}));
    }
    return {RouteKind::Done};
  }
  return {RouteKind::Unrouted};
}

// Returns which arrow was clicked, so that the caller can tell stepping up from stepping down.
// Clicks on other buttons and other button messages give nullopt.
std::optional<Handle<UiNode>> clicked_arrow(const UiMessage& message, Handle<Button> increase,
                                            Handle<Button> decrease) {
  const ButtonMessage* button = message.data<ButtonMessage>();
  if (button == nullptr || button->as<ButtonMessage::Click>() == nullptr) return std::nullopt;
  const Handle<UiNode> clicked = message.destination();
  if (clicked == Handle<UiNode>(increase) || clicked == Handle<UiNode>(decrease)) return clicked;
  return std::nullopt;
}

// nullopt means there is no text box behind the handle; an empty box gives an empty string
// instead, which the caller still tries to parse.
std::optional<std::string> field_text(const UserInterface& ui, Handle<TextBox> field) {
  const TextBox* box = ui.try_get_of(field);
  if (box == nullptr) return std::nullopt;
  return box->text();
}

// Pass handled as true to refresh the display silently, and false when the text box should treat
// the text like typed input, as the drag preview does.
void send_field_text(UserInterface& ui, Handle<TextBox> field, std::string text, bool handled) {
  TextMessage message(TextMessage::Text{std::move(text)});
  if (handled) {
    ui.send_handled(field, std::move(message));
  } else {
    ui.send(field, std::move(message));
  }
}

void warn_unusable_step(Handle<UiNode> self, const std::string& summary, const std::string& step_text) {
  // A step from a file, a message or reflection: the stepping functions would stop the program,
  // so the widget leaves the value alone and says so once per widget and step.
  Log::writeln_once(
      std::hash<Handle<UiNode>>()(self) ^ 0x6e756d65726963ull, LogLevel::Warning,
      fmt::format("{}: the step {} is negative or NaN; arrow clicks, arrow keys and drags are ignored",
                  summary, step_text));
}

// Members of the scalar type come bundled in typed as reflection references; the drag context is
// already text there, and an absent one prints as None.
std::string widget_debug(const Widget& widget, const InheritableVariable<Handle<TextBox>>& field,
                         const InheritableVariable<Handle<Button>>& increase,
                         const InheritableVariable<Handle<Button>>& decrease, const TypedDebug& typed,
                         const InheritableVariable<usize>& precision,
                         const InheritableVariable<f32>& drag_value_scaling, bool alternate) {
  const debug_text::Field fields[] = {
      {"widget", common_debug_of(widget, alternate)},
      {"field", common_debug_of(field, alternate)},
      {"increase", common_debug_of(increase, alternate)},
      {"decrease", common_debug_of(decrease, alternate)},
      {"value", typed.value.debug(alternate)},
      {"formatted_value", typed.formatted_value.debug(alternate)},
      {"step", typed.step.debug(alternate)},
      {"min_value", typed.min_value.debug(alternate)},
      {"max_value", typed.max_value.debug(alternate)},
      {"precision", common_debug_of(precision, alternate)},
      {"drag_context", typed.drag_context ? "Some(" + *typed.drag_context + ")" : "None"},
      {"drag_value_scaling", common_debug_of(drag_value_scaling, alternate)},
  };
  return debug_text::struct_text("NumericUpDown", fields, alternate);
}

// Takes the entry by value and hands it back, so calls can be chained to add several variants. The
// scalar name "f32" gives the variant "Numeric Up Down<f32>".
WidgetConstructor constructor_entry(WidgetConstructor entry, std::string_view scalar_name,
                                    std::function<VariantResult<UiNode>(UserInterface&)> make) {
  return std::move(entry)
      .with_variant("Numeric Up Down<" + std::string(scalar_name) + ">", std::move(make))
      .with_group("Numeric");
}

WidgetBuilder default_widget() { return WidgetBuilder().with_name("Numeric Up Down"); }

// Shows only the mouse position, because the start value is recorded when the move passes the
// threshold and the drag begins.
std::string pre_drag_debug(f32 start_mouse_pos, bool alternate) {
  const debug_text::Field fields[] = {{"start_mouse_pos", common_debug_of(start_mouse_pos, alternate)}};
  return debug_text::struct_text("PreDrag", fields, alternate);
}

std::string dragging_debug(ReflectRef start_value, f32 start_mouse_pos, bool alternate) {
  const debug_text::Field fields[] = {{"start_value", start_value.debug(alternate)},
                                      {"start_mouse_pos", common_debug_of(start_mouse_pos, alternate)}};
  return debug_text::struct_text("Dragging", fields, alternate);
}

// case_index must be 0 to 4, and the names must stay in the order of the message's cases. Index 4
// with a payload of 3 gives "Precision(3)".
std::string message_debug(usize case_index, ReflectRef payload) {
  static constexpr std::string_view kNames[] = {"Value", "MinValue", "MaxValue", "Step", "Precision"};
  std::string out(kNames[case_index]);
  out += '(';
  out += payload.debug(false);
  out += ')';
  return out;
}

}  // namespace numeric_detail

}  // namespace torvu
