/*
 * Turns presses, releases and keys on a button or its descendants into Click messages, and repeats
 * clicks while held if asked to. The message handler captures input and starts the repeat timer on
 * a press, and update counts that timer down until a release clears it. ButtonMessage requests
 * change the content and the repeat settings. The builder nests the content in a decorator and
 * that decorator in the button, and the button keeps both handles so the content can be swapped
 * later.
 */
#include "torvu-ui/button.hpp"

#include <cmath>
#include <memory>

#include "control_helpers.hpp"
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

namespace button_cpp {

// Edges count as inside.
bool contains_inclusive(const Rect<f32>& r, glm::vec2 p) {
  // A NaN coordinate fails the comparisons and counts as outside.
  return p.x >= r.x() && p.x <= r.x() + r.w() && p.y >= r.y() && p.y <= r.y() + r.h();
}

}  // namespace button_cpp

std::string ButtonContent::debug() const {
  if (const auto* t = std::get_if<Text>(&value)) return fmt::format("Text {{ text: \"{}\" }}", t->text);
  return fmt::format("Node({})", std::get<Node>(value).handle);
}

// A Node is already built, so its handle is returned as it is. Text becomes a new centred text
// widget, which takes the context's default font and the style's font size where none was given.
Handle<UiNode> ButtonContent::build(const BuildContext& ctx) const {
  if (const auto* n = std::get_if<Node>(&value)) return n->handle;
  const Text& t = std::get<Text>(value);
  return TextBuilder(WidgetBuilder())
      .with_text(t.text)
      .with_font(t.font ? *t.font : ctx.default_font())
      .with_font_size(t.size ? *t.size : style_number(ctx.style, "Global.Font.Size"))
      .with_horizontal_text_alignment(HorizontalAlignment::Center)
      .with_vertical_text_alignment(VerticalAlignment::Center)
      .build(ctx);
}

// Shared by the release, key and repeat paths, so the three report the same message.
UiMessage click_report(Handle<UiNode> button) {
  return UiMessage::from_widget(button, ButtonMessage(ButtonMessage::Click{}));
}

bool operator==(const ButtonMessage&, const ButtonMessage&) = default;

std::string ButtonMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Click>) return "Click";
        if constexpr (std::is_same_v<C, Content>) return "Content(" + c.content.debug() + ")";
        if constexpr (std::is_same_v<C, RepeatInterval>) return "RepeatInterval(" + ui_text::float_text(c.value) + ")";
        if constexpr (std::is_same_v<C, RepeatClicksOnHold>) return fmt::format("RepeatClicksOnHold({})", c.value);
        return "";
      },
      value);
}

// With padding off, Border::corner_pad is 0 and only the stroke thickness insets the content,
// whatever the corner radius.
DecoratorBuilder make_decorator_builder(const StyleResource& style) {
  return DecoratorBuilder(BorderBuilder(WidgetBuilder())
                              .with_pad_by_corner_radius(false)
                              .with_corner_radius(style_number(style, Button::CORNER_RADIUS))
                              .with_stroke_thickness(style_thickness(style, Button::BORDER_THICKNESS)));
}

// The timer holds a value only once a press has started it with repeating on. One call sends at
// most one click: with an interval of 0.1 and a dt of 0.35, a full timer falls to -0.25, one click
// goes out and the timer restarts at 0.1, without carrying over the excess.
void Button::update(f32 dt, UserInterface& ui) {
  if (!repeat_timer) return;
  *repeat_timer -= dt;
  if (*repeat_timer <= 0.0f) {
    ui.send_message(click_report(widget.handle));
    repeat_timer = repeat_interval.get();
  }
}

void Button::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const WidgetMessage* msg = message.data<WidgetMessage>()) {
    const Handle<UiNode> destination = message.destination();
    // Input aimed at the decorator or the content counts as the button's own, since these nodes
    // lie inside it.
    if (destination != self && !widget.has_descendant(destination, ui)) return;
    if (msg->is<WidgetMessage::MouseDown>() || msg->is<WidgetMessage::TouchStarted>() ||
        msg->is<WidgetMessage::TouchMoved>()) {
      // The node that was hit takes the capture, which may be a descendant; a capture already held
      // is left alone.
      if (ui.captured_node.is_none()) ui.captured_node = destination;
      message.set_handled(true);
      if (repeat_clicks_on_hold.get()) repeat_timer = repeat_interval.get();
    } else if (msg->is<WidgetMessage::MouseUp>() || msg->is<WidgetMessage::TouchEnded>()) {
      // A click needs only the release over the button, not a press on it.
      if (button_cpp::contains_inclusive(widget.screen_bounds(), ui.cursor_position) && !message.handled()) {
        ui.send_message(click_report(self));
      }
      // Runs even when the release was outside the button or already handled. Otherwise the
      // capture would stay in place and a running timer would go on sending clicks from update.
      ui.captured_node = Handle<UiNode>();
      message.set_handled(true);
      repeat_timer.reset();
    } else if (const auto* key = msg->as<WidgetMessage::KeyDown>()) {
      // The handled flag keeps one key press to one click: if a button enclosing this one gets the
      // same message, it finds it handled and does nothing.
      if (!message.handled() &&
          (key->key == KeyCode::Enter || key->key == KeyCode::Space || key->key == KeyCode::NumpadEnter)) {
        ui.send_message(click_report(self));
        message.set_handled(true);
      }
    }
    // Widget messages end here, so the code below sees only other kinds of message.
    return;
  }
  const ButtonMessage* msg = control_helpers::request_for<ButtonMessage>(message, self);
  if (msg == nullptr) return;
  if (const auto* m = msg->as<ButtonMessage::Content>()) {
    // The removal of the old content is sent before the handle is replaced, while content still
    // names that node.
    if (content.get().is_some()) ui.send(content.get(), WidgetMessage(WidgetMessage::Remove{}));
    const Handle<UiNode> made = m->content.build(BuildContext(ui));
    content.replace_and_mark(made);
    // The decorator, not the button, is the parent, just as build links the first content.
    ui.send(made, WidgetMessage(WidgetMessage::LinkWith{decorator.get()}));
  } else if (const auto* m = msg->as<ButtonMessage::RepeatInterval>()) {
    // NaN on either side is a change.
    if (!(m->value == repeat_interval.get())) {
      repeat_interval.replace_and_mark(m->value);
      ui.try_send_response(message);
    }
  } else if (const auto* m = msg->as<ButtonMessage::RepeatClicksOnHold>()) {
    // The result is not needed: repeating does not affect size, so no layout is invalidated.
    control_helpers::apply_and_respond(ui, message, repeat_clicks_on_hold, m->value);
  }
}

VisitResult Button::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The widget and both handles are required, and a failure in any of them ends the visit with its
  // error.
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(decorator.visit("Decorator", visitor));
  TORVU_VISIT_TRY(content.visit("Content", visitor));
  // Older buttons lack these; they keep their values.
  (void)repeat_interval.visit("RepeatInterval", visitor);
  (void)torvu::visit("RepeatTimer", repeat_timer, visitor);
  (void)repeat_clicks_on_hold.visit("RepeatClicksOnHold", visitor);
  return {};
}

WidgetConstructor Button::constructor() {
  return WidgetConstructor::of<Button>()
      .with_variant("Button",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ButtonBuilder(WidgetBuilder().with_name("Button").with_width(100.0f).with_height(20.0f))
                              .build(BuildContext(ui)));
                    })
      .with_group("Input");
}

ButtonBuilder::ButtonBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
ButtonBuilder::ButtonBuilder(ButtonBuilder&&) noexcept = default;
ButtonBuilder& ButtonBuilder::operator=(ButtonBuilder&&) noexcept = default;
ButtonBuilder::~ButtonBuilder() = default;

// The three content setters write the same field, so the last one called wins.
ButtonBuilder&& ButtonBuilder::with_text(std::string_view text) && {
  content_ = ButtonContent::text(text);
  return std::move(*this);
}
ButtonBuilder&& ButtonBuilder::with_content(Handle<UiNode> node) && {
  content_ = ButtonContent::node(node);
  return std::move(*this);
}
ButtonBuilder&& ButtonBuilder::with_button_content(ButtonContent content) && {
  content_ = std::move(content);
  return std::move(*this);
}

Handle<UiNode> ButtonBuilder::build(const BuildContext& ctx) && {
  // Without content the handle stays empty, which the link below and the Content request both
  // check for.
  const Handle<UiNode> content = content_ ? content_->build(ctx) : Handle<UiNode>();
  Handle<UiNode> holder;
  if (back_) {
    // A decorator supplied by the caller is used as it is, so the style brushes below apply only
    // to the default one.
    holder = *back_;
  } else {
    holder = make_decorator_builder(ctx.style)
                 .with_normal_brush(style_brush(ctx.style, "Global.Brush.Light"))
                 .with_hover_brush(style_brush(ctx.style, "Global.Brush.Lighter"))
                 .with_pressed_brush(style_brush(ctx.style, "Global.Brush.Lightest"))
                 .build(ctx);
  }
  if (content.is_some()) (void)ctx.link(content, holder);
  // Made where the node keeps it: the widget is moved once.
  std::unique_ptr<Button> made(new Button(std::move(widget_builder_)
                                              .with_need_update(true)
                                              .with_accepts_input(true)
                                              .with_child(holder)
                                              .build(ctx)));
  // Valid for filling in the fields because made still owns the button; ownership passes to the
  // node in the return statement.
  Button& button = *made;
  button.repeat_interval = InheritableVariable<f32>(repeat_interval_);
  button.repeat_clicks_on_hold = InheritableVariable<bool>(repeat_);
  // Kept so that a later Content request can find both the parent to link to and the node to
  // remove.
  button.decorator = InheritableVariable<Handle<UiNode>>(holder);
  button.content = InheritableVariable<Handle<UiNode>>(content);
  return ctx.add_node(UiNode(std::move(made)));
}

TORVU_INSTANTIATE_WIDGET(Button)
TORVU_REFLECT_TABLE_HOME(Handle<Button>)
TORVU_REFLECT_TABLE_HOME(InheritableVariable<Handle<Button>>)

}  // namespace torvu
