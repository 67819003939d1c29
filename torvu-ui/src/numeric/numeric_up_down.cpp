// The numeric field's behaviour, written once over the values' addresses, with what each message
// runs in the field's own type: the routing members and the typed operations of messages and
// commits. It shares a lean unit with the typed shells (tables, builder, boilerplate, what a
// press, a drag or an arrow click does in the type, the debug texts); the text form, parsing and
// drag steps it calls are scalar_traits.cpp, at full optimisation.
#include <utility>

#include <fmt/format.h>

#include "../arrow_image.hpp"
#include "../style_keys.hpp"
#include "apply_request.hpp"
#include "numeric_up_down_parts.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu {

namespace {

// The style entries of the field's parts, each read once for the whole tree: a field is built
// inside every vector, matrix and range editor, so a lookup per part adds up.
struct FieldBrushes {
  struct Keys {
    ImmutableString dark{"Global.Brush.Dark"}, light{"Global.Brush.Light"}, lighter{"Global.Brush.Lighter"},
        primary{"Global.Brush.Primary"}, bright{"Global.Brush.Bright"},
        bright_blue{"Global.Brush.BrightBlue"}, foreground{"Global.Brush.Foreground"},
        text{"Global.Brush.Text"}, darker{"Global.Brush.Darker"}, font_size{"Global.Font.Size"};
  };
  static const Keys& keys() {
    static const Keys interned;
    return interned;
  }

  explicit FieldBrushes(const StyleResource& style)
      : dark(style_brush(style, keys().dark)),
        light(style_brush(style, keys().light)),
        lighter(style_brush(style, keys().lighter)),
        primary(style_brush(style, keys().primary)),
        bright(style_brush(style, keys().bright)),
        bright_blue(style_brush(style, keys().bright_blue)),
        foreground(style_brush(style, keys().foreground)),
        text(style_brush(style, keys().text)),
        darker(style_brush(style, keys().darker)),
        font_size(style_number(style, keys().font_size)) {}

  // What a widget builder left unset gets: the style's defaults for every widget.
  void fill_defaults(WidgetBuilder& builder) const {
    if (!builder.background) builder.background = primary;
    if (!builder.foreground) builder.foreground = foreground;
  }
  // A widget builder set up by `setup`, with the defaults: a new value, so that the part's
  // builder takes it in without another move (a builder is over 500 bytes).
  template <class Setup>
  WidgetBuilder widget(Setup&& setup) const {
    WidgetBuilder builder;
    setup(builder);
    fill_defaults(builder);
    return builder;
  }

  StyledProperty<Brush> dark, light, lighter, primary, bright, bright_blue, foreground, text, darker;
  StyledProperty<f32> font_size;
};

Handle<Button> make_arrow_button(const BuildContext& ctx, const FieldBrushes& brushes, ArrowHeading direction,
                                 usize row, bool editable) {
  DecoratorBuilder back(
      BorderBuilder(brushes.widget([&](WidgetBuilder& b) { b.foreground = brushes.lighter; })));
  back.border_builder.corner_radius = 2.0f;
  back.border_builder.pad_by_corner_radius = false;
  back.normal_brush = brushes.primary;
  back.hover_brush = brushes.light;
  back.pressed_brush = brushes.bright_blue;
  back.selected_brush = brushes.bright;
  back.pressable = true;
  back.selected = false;
  const Handle<UiNode> decorator = std::move(back).build(ctx);
  const Handle<UiNode> arrow = make_arrow_from(
      ctx, brushes.widget([&](WidgetBuilder& b) { b.foreground = brushes.bright; }), direction, 6.0f, 6.0f);
  const Handle<UiNode> button = ButtonBuilder(brushes.widget([&](WidgetBuilder& b) {
                                  b.enabled = editable;
                                  b.margin = Thickness{0.0f, 0.0f, 1.0f, 0.0f};
                                  b.row = row;
                                }))
                                    .with_back(decorator)
                                    .with_content(arrow)
                                    .build(ctx);
  // Button builders mark every button as taking keyboard input; these arrows take none.
  ctx.ui().try_get_of_mut<Button>(button)->widget.accepts_input = false;
  return ctx.ui().typed<Button>(button);
}

}  // namespace

Handle<Button> make_button(const BuildContext& ctx, ArrowHeading direction, usize row, bool editable) {
  return make_arrow_button(ctx, FieldBrushes(ctx.style), direction, row, editable);
}

namespace numeric_detail {

BuiltTree build_tree(const BuildContext& ctx, WidgetBuilder widget_builder, std::string text, bool editable) {
  const FieldBrushes brushes(ctx.style);
  const Handle<UiNode> border = BorderBuilder(brushes.widget([&](WidgetBuilder& b) {
                                  b.background = brushes.dark;
                                  b.foreground = brushes.light;
                                }))
                                    .with_corner_radius(4.0f)
                                    .with_pad_by_corner_radius(false)
                                    .with_stroke_thickness(Thickness::uniform(1.0f))
                                    .build(ctx);
  // Row 0 and column 0 of the outer grid are a widget's defaults.
  const Handle<UiNode> field = TextBoxBuilder(brushes.widget([&](WidgetBuilder& b) {
                                 b.foreground = brushes.text;
                                 b.background = brushes.darker;
                               }))
                                   .with_text(std::move(text))
                                   .with_text_commit_mode(TextCommitMode::Changed)
                                   .with_vertical_text_alignment(VerticalAlignment::Center)
                                   .with_horizontal_text_alignment(HorizontalAlignment::Left)
                                   .with_editable(editable)
                                   .with_font_size(brushes.font_size)
                                   .build(ctx);
  const Handle<Button> increase = make_arrow_button(ctx, brushes, ArrowHeading::Up, 0, editable);
  const Handle<Button> decrease = make_arrow_button(ctx, brushes, ArrowHeading::Down, 1, editable);
  const Handle<UiNode> arrows = GridBuilder(brushes.widget([&](WidgetBuilder& b) {
                                  b.column = 1;
                                  b.children = {increase, decrease};
                                }))
                                    .add_column(GridDimension::automatic())
                                    .add_row(GridDimension::stretch())
                                    .add_row(GridDimension::stretch())
                                    .build(ctx);
  const Handle<UiNode> grid = GridBuilder(brushes.widget([&](WidgetBuilder& b) {
                                b.children = {field, arrows};
                              }))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  (void)ctx.link(grid, border);
  brushes.fill_defaults(widget_builder);
  return BuiltTree{std::move(widget_builder).with_child(border).build(ctx), ctx.ui().typed<TextBox>(field),
                   increase, decrease};
}

namespace {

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

Routed route_input(UserInterface& ui, UiMessage& message, Widget& widget, Handle<TextBox> field,
                   Handle<Button> increase, Handle<Button> decrease) {
  widget.handle_routed_message(ui, message);

  if (const TextMessage* text = message.data<TextMessage>();
      text != nullptr && text->as<TextMessage::Text>()) {
    if (message.is_from(field) && !message.handled()) return {RouteKind::Commit};
    return {RouteKind::Done};
  }
  if (const WidgetMessage* input = message.data<WidgetMessage>()) {
    if (const auto* down = input->as<WidgetMessage::MouseDown>()) {
      if (down->button == MouseButton::left() &&
          is_inside_arrow(ui, message.destination(), increase, decrease)) {
        return {RouteKind::Press, down->pos.y};
      }
    } else if (const auto* move = input->as<WidgetMessage::MouseMove>()) {
      return {RouteKind::Move, move->pos.y};
    } else if (const auto* key = input->as<WidgetMessage::KeyDown>()) {
      if (key->key == KeyCode::ArrowUp) ui.send_message(click_report(Handle<UiNode>(increase)));
      if (key->key == KeyCode::ArrowDown) ui.send_message(click_report(Handle<UiNode>(decrease)));
    }
    return {RouteKind::Done};
  }
  return {RouteKind::Unrouted};
}

std::optional<Handle<UiNode>> clicked_arrow(const UiMessage& message, Handle<Button> increase,
                                            Handle<Button> decrease) {
  const ButtonMessage* button = message.data<ButtonMessage>();
  if (button == nullptr || button->as<ButtonMessage::Click>() == nullptr) return std::nullopt;
  const Handle<UiNode> clicked = message.destination();
  if (clicked == Handle<UiNode>(increase) || clicked == Handle<UiNode>(decrease)) return clicked;
  return std::nullopt;
}

std::optional<std::string> field_text(const UserInterface& ui, Handle<TextBox> field) {
  const TextBox* box = ui.try_get_of(field);
  if (box == nullptr) return std::nullopt;
  return box->text();
}

void send_field_text(UserInterface& ui, Handle<TextBox> field, std::string text, bool handled) {
  ui.send_message(text_request(Handle<UiNode>(field), std::move(text)).with_handled(handled));
}

void warn_unusable_step(Handle<UiNode> self, const std::string& summary, const std::string& step_text) {
  // A step from a file, a message or reflection: the stepping functions would stop the program,
  // so the widget leaves the value alone and says so once per widget and step.
  Log::writeln_once(
      std::hash<Handle<UiNode>>()(self) ^ 0x6e756d65726963ull, LogLevel::Warning,
      fmt::format("{}: the step {} is negative or NaN; arrow clicks, arrow keys and drags are ignored",
                  summary, step_text));
}

// The rarer paths are kept out of line (noinline) so that the common one, an unchanged Value
// request, stays as short as the typed code was.
namespace {

bool step_is_usable(const FieldView& f) {
  const void* step = f.step.value;
  if (f.ops.edit->usable_step(step)) return true;
  warn_unusable_step(f.widget.handle, f.control.summary(), f.ops.edit->reflect(step).debug(false));
  return false;
}

[[gnu::noinline]] void commit_text(UserInterface& ui, const FieldView& f) {
  const std::optional<std::string> text = field_text(ui, f.field.get());
  if (!text) return;
  ScalarSlot number;
  if (!f.ops.parse(*text, number.get())) {
    sync_text_field(ui, f);
    return;
  }
  // The rounded display typed back (or untouched) keeps the exact value.
  if (f.ops.equal(number.get(), f.formatted_value)) return;
  f.ops.copy(f.formatted_value, number.get());
  ScalarSlot bounded;
  f.ops.limit(bounded.get(), number.get(), f.min_value.value, f.max_value.value);
  f.ops.send_value(ui, f.widget.handle, bounded.get());
}

// A bound or the step taken from a request: replaced and answered when it changes.
bool apply_and_respond(UserInterface& ui, const UiMessage& message, const FieldView& f,
                       const FieldView::Variable& variable, const void* value) {
  if (f.ops.equal(variable.value, value)) return false;
  f.ops.replace_and_mark(variable.variable, value);
  ui.try_send_response(message);
  return true;
}

// The request cases, in the message's order.
enum RequestCase : usize { kValue, kMinValue, kMaxValue, kStep, kPrecision };

// A Value request that changes the value.
[[gnu::noinline]] void take_value(UserInterface& ui, const UiMessage& message, const FieldView& f,
                                  const void* bounded) {
  f.ops.replace_and_mark(f.value.variable, bounded);
  sync_text_field(ui, f);
  // Reported whatever the request's delivery: observers hear of every change.
  f.ops.report_value(ui, message, f.widget.handle, f.value.value);
}

// The bounds, the step and the precision.
[[gnu::noinline]] void handle_setting(UserInterface& ui, const UiMessage& message, const FieldView& f,
                                      usize which, const void* payload) {
  switch (which) {
    case kMinValue:
      if (apply_and_respond(ui, message, f, f.min_value, payload)) sync_value_to_bounds(ui, f);
      return;
    case kMaxValue:
      if (apply_and_respond(ui, message, f, f.max_value, payload)) sync_value_to_bounds(ui, f);
      return;
    case kStep:
      if (apply_and_respond(ui, message, f, f.step, payload)) sync_text_field(ui, f);
      return;
    case kPrecision:
      if (control_helpers::apply_and_respond(ui, message, f.precision, *static_cast<const usize*>(payload))) {
        sync_text_field(ui, f);
      }
      return;
    default:
      return;
  }
}

void handle_request(UserInterface& ui, const UiMessage& message, const FieldView& f, usize which,
                    const void* payload) {
  if (which != kValue) {
    handle_setting(ui, message, f, which, payload);
    return;
  }
  ScalarSlot bounded;
  f.ops.limit(bounded.get(), payload, f.min_value.value, f.max_value.value);
  if (f.ops.same(bounded.get(), f.value.value)) return;
  take_value(ui, message, f, bounded.get());
}

[[gnu::noinline]] void handle_move(UserInterface& ui, const FieldView& f, f32 y) {
  const DragView drag = f.ops.edit->drag(f.drag_context);
  if (drag.kind == DragView::Kind::None) return;
  if (drag.kind == DragView::Kind::PreDrag) {
    if (std::abs(y - drag.start_mouse_pos) >= kDragThreshold) {
      f.ops.edit->start_drag(f.drag_context, f.value.value, drag.start_mouse_pos);
    }
    return;
  }
  const i32 offset = drag_offset(drag.start_mouse_pos, y, f.drag_value_scaling.get());
  if (offset != 0 && !step_is_usable(f)) return;
  ScalarSlot preview;
  f.ops.edit->by_offset(preview.get(), drag.start_value, offset, f.step.value, f.min_value.value,
                  f.max_value.value);
  std::string text;
  f.ops.append_text(preview.get(), f.precision.get(), text);
  send_field_text(ui, f.field.get(), std::move(text), false);
}

[[gnu::noinline]] void handle_click(UserInterface& ui, const FieldView& f, Handle<UiNode> button) {
  // The drag, if any, ends here: taken out before anything is sent.
  const DragView drag = f.ops.edit->drag(f.drag_context);
  ScalarSlot start;
  if (drag.kind == DragView::Kind::Dragging) f.ops.copy(start.get(), drag.start_value);
  f.ops.edit->end_drag(f.drag_context);
  if (drag.kind == DragView::Kind::Dragging) {
    const i32 offset = drag_offset(drag.start_mouse_pos, ui.cursor_position.y, f.drag_value_scaling.get());
    if (offset != 0 && !step_is_usable(f)) return;
    ScalarSlot moved;
    f.ops.edit->by_offset(moved.get(), start.get(), offset, f.step.value, f.min_value.value,
                    f.max_value.value);
    f.ops.send_value(ui, f.widget.handle, moved.get());
    return;
  }
  if (!step_is_usable(f)) return;
  ScalarSlot stepped;
  f.ops.copy(stepped.get(), f.value.value);
  f.ops.edit->step_once(stepped.get(), f.step.value, button == Handle<UiNode>(f.increase.get()));
  ScalarSlot bounded;
  f.ops.limit(bounded.get(), stepped.get(), f.min_value.value, f.max_value.value);
  f.ops.send_value(ui, f.widget.handle, bounded.get());
}

}  // namespace

void sync_text_field(UserInterface& ui, const FieldView& f) {
  const void* value = f.value.value;
  std::string text;
  f.ops.append_text(value, f.precision.get(), text);
  ScalarSlot parsed;
  f.ops.copy(f.formatted_value, f.ops.parse(text, parsed.get()) ? parsed.get() : value);
  // Marked handled: the text box takes it without reporting it back as typed text.
  send_field_text(ui, f.field.get(), std::move(text), true);
}

void sync_value_to_bounds(UserInterface& ui, const FieldView& f) {
  ScalarSlot bounded;
  f.ops.limit(bounded.get(), f.value.value, f.min_value.value, f.max_value.value);
  if (!f.ops.equal(bounded.get(), f.value.value)) f.ops.send_value(ui, f.widget.handle, bounded.get());
}

void handle_routed(UserInterface& ui, UiMessage& message, Routed routed, const FieldView& f) {
  switch (routed.kind) {
    case RouteKind::Done:
      return;
    case RouteKind::Commit:
      commit_text(ui, f);
      return;
    case RouteKind::Press:
      f.ops.edit->press(f.drag_context, routed.y);
      return;
    case RouteKind::Move:
      handle_move(ui, f, routed.y);
      return;
    case RouteKind::Unrouted:
      break;
  }
  if (message.is_for(f.widget.handle)) {
    usize which = 0;
    if (const void* payload = f.ops.request(message, which)) {
      handle_request(ui, message, f, which, payload);
      return;
    }
  }
  if (const std::optional<Handle<UiNode>> clicked = clicked_arrow(message, f.increase.get(), f.decrease.get())) {
    handle_click(ui, f, *clicked);
  }
}

}  // namespace numeric_detail


// ---- The typed operations of the field's behaviour ----------------------------------------------

namespace numeric_detail {

template <NumericScalar T>
const ScalarOps& scalar_ops() {
  using Variable = InheritableVariable<T>;
  using Message = NumericUpDownMessage<T>;
  static constexpr auto of = [](const void* p) { return *static_cast<const T*>(p); };
  static constexpr ScalarOps ops{
      .replace_and_mark = [](void* v, const void* x) { static_cast<Variable*>(v)->replace_and_mark(of(x)); },
      .copy = [](void* to, const void* from) { *static_cast<T*>(to) = of(from); },
      .equal = [](const void* a, const void* b) { return of(a) == of(b); },
      .same = [](const void* a, const void* b) { return same_value(of(a), of(b)); },
      .limit = [](void* out, const void* x, const void* min,
                  const void* max) { *static_cast<T*>(out) = limit_to_bounds(of(x), of(min), of(max)); },
      .append_text = [](const void* x, usize precision,
                        std::string& out) { ScalarTraits<T>::append_text(of(x), precision, out); },
      .parse =
          [](std::string_view text, void* out) {
            const std::optional<T> parsed = ScalarTraits<T>::parse(text);
            if (parsed) *static_cast<T*>(out) = *parsed;
            return parsed.has_value();
          },
      .request = [](const UiMessage& message, usize& which) -> const void* {
        const Message* request = message.data<Message>();
        if (request == nullptr) return nullptr;
        // By case, not through std::visit: its dispatch tables cost each type more to build.
        const typename Message::Cases& cases = request->value;
        which = cases.index();
        switch (which) {
          case 0: return &std::get_if<0>(&cases)->value;
          case 1: return &std::get_if<1>(&cases)->value;
          case 2: return &std::get_if<2>(&cases)->value;
          case 3: return &std::get_if<3>(&cases)->value;
          default: {
            const auto* precision = std::get_if<4>(&cases);
            return precision ? &precision->value : nullptr;
          }
        }
      },
      .send_value =
          [](UserInterface& ui, Handle<UiNode> self, const void* x) {
            ui.send(self, Message(typename Message::Value{of(x)}));
          },
      .report_value =
          [](UserInterface& ui, const UiMessage& request, Handle<UiNode> self, const void* x) {
            ui.send_message(UiMessage::from_widget(self, Message(typename Message::Value{of(x)}))
                                .with_flags(request.flags())
                                .with_handled(request.handled())
                                .with_delivery(request.delivery()));
          },
      .edit = &EditOpsOf<T>::value,
  };
  return ops;
}

#define TORVU_NUMERIC_INSTANTIATE_OPS(T) template const ScalarOps& scalar_ops<T>();
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_INSTANTIATE_OPS)
#undef TORVU_NUMERIC_INSTANTIATE_OPS

}  // namespace numeric_detail

// The message's two helpers, built here for every editor that sends a field its value (the
// payload itself is a shell).
template <NumericScalar T>
UiMessage numeric::value_message(Handle<UiNode> field, T value) {
  return UiMessage::to_widget(field, NumericUpDownMessage<T>(typename NumericUpDownMessage<T>::Value{value}));
}

template <NumericScalar T>
const T* numeric::value_in(const UiMessage& message) {
  const auto* sent = message.data<NumericUpDownMessage<T>>();
  if (sent == nullptr) return nullptr;
  const auto* value = sent->template as<typename NumericUpDownMessage<T>::Value>();
  return value ? &value->value : nullptr;
}

#define TORVU_NUMERIC_INSTANTIATE_PAYLOAD(T)                                 \
  template UiMessage numeric::value_message<T>(Handle<UiNode>, T);           \
  template const T* numeric::value_in<T>(const UiMessage&);
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_INSTANTIATE_PAYLOAD)
#undef TORVU_NUMERIC_INSTANTIATE_PAYLOAD

// ---- The members every message runs ---------------------------------------------------------

// The behaviour is written once, over the members' addresses (numeric_detail, above).
template <NumericScalar T>
numeric_detail::FieldView NumericUpDown<T>::view() {
  return {numeric_detail::scalar_ops<T>(),
          *this,
          widget,
          field,
          increase,
          decrease,
          {&value, &value.get()},
          &formatted_value,
          {&step, &step.get()},
          {&min_value, &min_value.get()},
          {&max_value, &max_value.get()},
          precision,
          &drag_context,
          drag_value_scaling};
}

template <NumericScalar T>
void NumericUpDown<T>::sync_text_field(UserInterface& ui) {
  numeric_detail::sync_text_field(ui, view());
}

template <NumericScalar T>
void NumericUpDown<T>::sync_value_to_bounds_if_needed(UserInterface& ui) const {
  // The view is writable, but this only reads the field.
  numeric_detail::sync_value_to_bounds(ui, const_cast<NumericUpDown&>(*this).view());
}

template <NumericScalar T>
void NumericUpDown<T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using numeric_detail::RouteKind;
  const numeric_detail::Routed routed =
      numeric_detail::route_input(ui, message, widget, field.get(), increase.get(), decrease.get());
  if (routed.kind == RouteKind::Done) return;
  // The most common request, a Value that changes nothing (editors syncing their cells), is
  // answered here, before the untyped part is handed the members.
  if (routed.kind == RouteKind::Unrouted && message.is_for(widget.handle)) {
    if (const Message* request = message.data<Message>()) {
      if (const auto* v = request->template as<typename Message::Value>();
          v != nullptr && same_value(limit_to_bounds(v->value, min_value.get(), max_value.get()), value.get())) {
        return;
      }
    }
  }
  numeric_detail::handle_routed(ui, message, routed, view());
}

// The class itself is instantiated with the shells; these members only here.
#define TORVU_NUMERIC_INSTANTIATE_ROUTING(T)                                              \
  template numeric_detail::FieldView NumericUpDown<T>::view();                            \
  template void NumericUpDown<T>::sync_text_field(UserInterface&);                        \
  template void NumericUpDown<T>::sync_value_to_bounds_if_needed(UserInterface&) const;   \
  template void NumericUpDown<T>::handle_routed_message(UserInterface&, UiMessage&);
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_INSTANTIATE_ROUTING)
#undef TORVU_NUMERIC_INSTANTIATE_ROUTING

}  // namespace torvu
