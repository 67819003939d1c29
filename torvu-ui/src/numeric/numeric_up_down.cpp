// The numeric field's behaviour, written once over the values' addresses, with what each message
// runs in the field's own type: the routing members, the typed operations, the scalar types' text
// form, parsing and drag steps. The typed shells (tables, builder, boilerplate, what a press, a
// drag or an arrow click does in the type, the debug texts) are the lean unit beside this one.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <utility>

#include <fmt/format.h>

#include "apply_request.hpp"
#include "numeric_up_down_parts.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu {

Handle<Button> make_button(const BuildContext& ctx, ArrowHeading direction, usize row, bool editable) {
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

BuiltTree build_tree(const BuildContext& ctx, WidgetBuilder widget_builder, std::string text, bool editable) {
  const Handle<UiNode> border =
      BorderBuilder(WidgetBuilder()
                        .with_background(style_brush(ctx.style, "Global.Brush.Dark"))
                        .with_foreground(style_brush(ctx.style, "Global.Brush.Light")))
          .with_corner_radius(4.0f)
          .with_pad_by_corner_radius(false)
          .with_stroke_thickness(Thickness::uniform(1.0f))
          .build(ctx);
  const Handle<UiNode> field = TextBoxBuilder(WidgetBuilder().with_row(0).with_column(0))
                                   .with_text(std::move(text))
                                   .with_text_commit_mode(TextCommitMode::Changed)
                                   .with_vertical_text_alignment(VerticalAlignment::Center)
                                   .with_horizontal_text_alignment(HorizontalAlignment::Left)
                                   .with_editable(editable)
                                   .build(ctx);
  const Handle<Button> increase = make_button(ctx, ArrowHeading::Up, 0, editable);
  const Handle<Button> decrease = make_button(ctx, ArrowHeading::Down, 1, editable);
  const Handle<UiNode> arrows = GridBuilder(WidgetBuilder()
                                                .with_column(1)
                                                .with_child(increase)
                                                .with_child(decrease))
                                    .add_column(GridDimension::automatic())
                                    .add_row(GridDimension::stretch())
                                    .add_row(GridDimension::stretch())
                                    .build(ctx);
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(field).with_child(arrows))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  (void)ctx.link(grid, border);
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
      if (key->key == KeyCode::ArrowUp) ui.post(increase, ButtonMessage(ButtonMessage::Click{}));
      if (key->key == KeyCode::ArrowDown) ui.post(decrease, ButtonMessage(ButtonMessage::Click{}));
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

// Flattened, as the integer parse is: every changed value goes through here, and what the inliner
// made of the message's construction changed with the unit's other contents.
[[gnu::flatten]] void send_field_text(UserInterface& ui, Handle<TextBox> field, std::string text, bool handled) {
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

// ---- The scalar types' text form, parsing and drag steps -------------------------------------

namespace {

// Sign, 309 integer digits of the largest f64, point: what a float text needs besides its decimals.
constexpr usize kFloatTextOverhead = 1 + 309 + 1;
constexpr usize kStackText = 512;

template <class F>
void append_float(F value, usize precision, std::string& out) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  const int places = static_cast<int>(std::min(precision, kMaxTextPrecision));
  const usize bound = kFloatTextOverhead + static_cast<usize>(places);
  if (bound <= kStackText) {
    char buffer[kStackText];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + bound, value, std::chars_format::fixed, places);
    out.append(buffer, r.ptr);
    return;
  }
  const usize start = out.size();
  out.resize(start + bound);
  const std::to_chars_result r =
      std::to_chars(out.data() + start, out.data() + out.size(), value, std::chars_format::fixed, places);
  out.resize(static_cast<usize>(r.ptr - out.data()));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (usize i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// Flattened: whether from_chars' digit loop is inlined here must not depend on what else the unit
// holds (left to the inliner, it was not once the unit shrank, and the parse cost 46 % more).
template <class T>
[[gnu::flatten]] std::optional<T> parse_integer(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if constexpr (!std::is_signed_v<T>) {
    if (text[0] == '-') return std::nullopt;
  }
  // from_chars takes a "-" but no "+"; after the one sign there must be a digit.
  const std::string_view body = text[0] == '+' ? text.substr(1) : text;
  const usize first_digit = text[0] == '-' ? 1 : 0;
  if (body.size() <= first_digit || !is_digit(body[first_digit])) return std::nullopt;
  T value{};
  const std::from_chars_result r = std::from_chars(body.data(), body.data() + body.size(), value);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return value;
}

// A text that starts with neither a digit nor a point: an infinity, a NaN or nothing.
template <class F>
[[gnu::noinline]] std::optional<F> parse_float_word(std::string_view body, bool negative) {
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<F>::quiet_NaN();
  return std::nullopt;  // "nan(...)", hexadecimal and the rest
}

// A decimal text out of range: the decimal order of the first significant digit tells an
// overflow from an underflow (and the text must still be whole).
template <class F>
[[gnu::noinline]] std::optional<F> parse_float_out_of_range(std::string_view body, bool negative) {
  usize i = 0;
  usize digits = 0;
  i64 order = 0;  // position of the first significant digit relative to the point
  bool significant = false;
  for (; i < body.size() && is_digit(body[i]); ++i, ++digits) {
    if (body[i] != '0') significant = true;
    if (significant) ++order;
  }
  if (i < body.size() && body[i] == '.') {
    for (++i; i < body.size() && is_digit(body[i]); ++i, ++digits) {
      if (!significant && body[i] == '0') --order;
      if (body[i] != '0') significant = true;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) exponent_negative = body[i++] == '-';
    if (i == body.size() || !is_digit(body[i])) return std::nullopt;
    i64 exponent = 0;
    for (; i < body.size() && is_digit(body[i]); ++i)
      exponent = std::min<i64>(exponent * 10 + (body[i] - '0'), 1'000'000'000);
    order += exponent_negative ? -exponent : exponent;
  }
  if (i != body.size()) return std::nullopt;
  const F magnitude = order > 0 ? std::numeric_limits<F>::infinity() : F(0);
  return negative ? -magnitude : magnitude;
}

// The common text, a number in range, is read here at once; the rarer ones are out of line so
// that this path stays as short as from_chars' own.
template <class F>
std::optional<F> parse_float(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const bool negative = text[0] == '-';
  const char* const last = text.data() + text.size();
  const char* const body = text.data() + (text[0] == '+' || negative ? 1 : 0);
  if (body == last) return std::nullopt;
  if (!is_digit(*body) && *body != '.') return parse_float_word<F>(std::string_view(body, last), negative);

  // From a digit or a point on, from_chars reads exactly the decimal form accepted here, so a text
  // it reads whole is taken at once; only one out of range needs the scan. It is given the "-"
  // itself when there is one: it reads a leading minus but no plus.
  F value{};
  const std::from_chars_result r =
      std::from_chars(negative ? text.data() : body, last, value, std::chars_format::general);
  if (r.ec == std::errc() && r.ptr == last) return value;
  if (r.ec != std::errc::result_out_of_range) return std::nullopt;
  return parse_float_out_of_range<F>(std::string_view(body, last), negative);
}

}  // namespace

template <NumericScalar T>
void ScalarTraits<T>::append_text(T value, usize precision, std::string& out) {
  if constexpr (is_float) {
    append_float(value, precision, out);
  } else {
    char buffer[24];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, r.ptr);
  }
}

template <NumericScalar T>
std::optional<T> ScalarTraits<T>::parse(std::string_view text) {
  if constexpr (is_float) {
    return parse_float<T>(text);
  } else {
    return parse_integer<T>(text);
  }
}

template <NumericScalar T>
std::optional<T> ScalarTraits<T>::from_f64(f64 value) {
  if constexpr (std::is_same_v<T, f64>) {
    return value;
  } else if constexpr (std::is_same_v<T, f32>) {
    return static_cast<f32>(value);
  } else {
    if (std::isnan(value)) return std::nullopt;
    const f64 whole = std::trunc(value);
    // The type's range is [lowest, 2^digits): both ends are exact in an f64.
    const f64 above = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (whole < static_cast<f64>(lowest()) || whole >= above) return std::nullopt;
    return static_cast<T>(whole);
  }
}

i32 drag_offset(f32 start_y, f32 y, f32 scaling) {
  const f32 steps = (start_y - y) * scaling;
  if (std::isnan(steps)) return 0;
  // Compared explicitly: converting a float outside i32 is undefined.
  if (steps >= 2147483648.0f) return std::numeric_limits<i32>::max();
  if (steps <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(steps);
}

namespace {

// Up to this many steps a float drag adds one step at a time, as the rounding of each addition
// is part of the result; beyond it one multiplication in a wider type stands for the rest.
constexpr u64 kFloatStepLoopLimit = 4096;

template <class T>
T offset_integer(T start, bool up, u64 steps, T step) {
  using Wide = __int128;
  const Wide moved = static_cast<Wide>(steps) * static_cast<Wide>(step);
  if (up) return static_cast<T>(std::min<Wide>(static_cast<Wide>(start) + moved, ScalarTraits<T>::highest()));
  return static_cast<T>(std::max<Wide>(static_cast<Wide>(start) - moved, ScalarTraits<T>::lowest()));
}

template <class T>
T offset_float(T start, bool up, u64 steps, T step) {
  constexpr T high = ScalarTraits<T>::highest();
  constexpr T low = ScalarTraits<T>::lowest();
  if (steps <= kFloatStepLoopLimit) {
    T x = start;
    for (u64 i = 0; i < steps; ++i) {
      const T next = up ? saturating_add(x, step) : saturating_sub(x, step);
      const bool settled = next == x || (up ? next == high : next == low);
      x = next;
      if (settled) break;  // saturated or a fixed point: every further step gives the same
    }
    return x;
  }
  // A NaN start saturates at the first step, as the loop's comparisons fail.
  if (std::isnan(start)) return up ? high : low;
  using Wide = std::conditional_t<std::is_same_v<T, f32>, f64, long double>;
  const Wide moved = static_cast<Wide>(steps) * static_cast<Wide>(step);
  const Wide x = up ? static_cast<Wide>(start) + moved : static_cast<Wide>(start) - moved;
  if (up && x >= static_cast<Wide>(high)) return high;
  if (!up && x <= static_cast<Wide>(low)) return low;
  return static_cast<T>(x);
}

}  // namespace

template <NumericScalar T>
T calculate_value_by_offset(T start_value, i32 offset, T step, T min, T max) {
  T x = start_value;
  if (offset != 0) {
    if (!is_usable_step(step)) panic("assertion failed: b >= T::zero()");
    // In 64 bits: the lowest offset counts 2^31 steps.
    const u64 steps = offset < 0 ? static_cast<u64>(-static_cast<i64>(offset)) : static_cast<u64>(offset);
    if constexpr (ScalarTraits<T>::is_float) {
      x = offset_float(start_value, offset > 0, steps, step);
    } else {
      x = offset_integer(start_value, offset > 0, steps, step);
    }
  }
  return limit_to_bounds(x, min, max);
}

#define TORVU_NUMERIC_INSTANTIATE(T) \
  template struct ScalarTraits<T>;   \
  template T calculate_value_by_offset<T>(T, i32, T, T, T);
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_INSTANTIATE)
#undef TORVU_NUMERIC_INSTANTIATE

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
