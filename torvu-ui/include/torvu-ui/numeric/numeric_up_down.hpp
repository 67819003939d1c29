#pragma once

// The numeric up/down field: a text box showing one number at a precision beside two arrow
// buttons that step it, and pressing an arrow and dragging up or down changes it continuously.
// One design for the twelve scalar types; every vector, matrix, range, rectangle, colour and
// curve editor is made of it. The twelve instances are compiled once, in src/numeric/.
#include <optional>
#include <string>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu {

enum class ArrowHeading : u8;

namespace numeric_detail {
struct FieldView;
}  // namespace numeric_detail

namespace numeric {

// A press on an arrow button and the drag that may follow; nothing to do with the UI's
// drag-and-drop state.
template <NumericScalar T>
struct DragContext {
  // Pressed; not yet moved 5 units vertically. start_mouse_pos is the press's y.
  struct PreDrag {
    f32 start_mouse_pos = 0.0f;
    friend bool operator==(const PreDrag&, const PreDrag&) = default;
  };
  // Dragging; start_value is the value when the drag began.
  struct Dragging {
    T start_value{};
    f32 start_mouse_pos = 0.0f;
    friend bool operator==(const Dragging&, const Dragging&) = default;
  };
  std::variant<PreDrag, Dragging> state;

  friend bool operator==(const DragContext&, const DragContext&) = default;
  // "PreDrag { start_mouse_pos: 300.0 }", "Dragging { start_value: 0, start_mouse_pos: 300.0 }".
  std::string debug(bool alternate = false) const;
};

}  // namespace numeric

template <NumericScalar T>
struct NumericUpDownMessage {
  struct Value {
    T value{};
    friend bool operator==(const Value&, const Value&) = default;
  };
  struct MinValue {
    T value{};
    friend bool operator==(const MinValue&, const MinValue&) = default;
  };
  struct MaxValue {
    T value{};
    friend bool operator==(const MaxValue&, const MaxValue&) = default;
  };
  struct Step {
    T value{};
    friend bool operator==(const Step&, const Step&) = default;
  };
  struct Precision {
    usize value = 0;
    friend bool operator==(const Precision&, const Precision&) = default;
  };

  using Cases = std::variant<Value, MinValue, MaxValue, Step, Precision>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, NumericUpDownMessage>) NumericUpDownMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // The same case with an equal payload (IEEE for floats), as the variant's own compare; built
  // once per type with the shells rather than in each unit that compares messages.
  bool operator==(const NumericUpDownMessage& other) const;
  // The case and its payload: "Value(1.5)", "Precision(3)".
  std::string debug() const;

 private:
  // The T of the four cases that carry one; null for Precision.
  const T* number() const;
};

template <NumericScalar T>
class NumericUpDown final : public ControlOf<NumericUpDown<T>, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = generic_widget_type_uuid<"torvu_ui::numeric::NumericUpDown", T>;
  using Message = NumericUpDownMessage<T>;

  Widget widget;
  InheritableVariable<Handle<TextBox>> field;
  InheritableVariable<Handle<Button>> increase;
  InheritableVariable<Handle<Button>> decrease;
  InheritableVariable<T> value{T{}};
  // The number the text box was last written with (value at precision, read back), or of the
  // last committed text taken on: committing that number again keeps the exact value.
  T formatted_value{};
  InheritableVariable<T> step{T{}};
  InheritableVariable<T> min_value{T{}};
  InheritableVariable<T> max_value{T{}};
  InheritableVariable<usize> precision{0};
  std::optional<numeric::DragContext<T>> drag_context;
  InheritableVariable<f32> drag_value_scaling{0.0f};

  NumericUpDown() = default;
  explicit NumericUpDown(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  // Rewrites the text box from `value` and recomputes `formatted_value`.
  void sync_text_field(UserInterface& ui);
  // Requests the bounded value when `value` lies outside the bounds.
  void sync_value_to_bounds_if_needed(UserInterface& ui) const;

  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(
      NumericUpDown, (generic_type_name_v<"torvu_ui::numeric::NumericUpDown", T>), "torvu-ui",
      reflect_doc(
          " A numeric field: a text box that shows a number and two arrow buttons that step it; pressing an "
          "arrow and dragging up or down changes it continuously.\n\n"
          " NumericUpDownBuilder<f32>(WidgetBuilder())\n     .with_value(1.5f)\n     .build(ctx);\n\n"
          " The value stays within [min, max], by default the type's whole range; one arrow click "
          "moves it by the step, by default one. The precision is the number of decimal places the text "
          "shows; it rounds the display only, never the value."),
      reflect_derived<UiNode>(),
      TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the [`NumericUpDown`] widget."),
      TORVU_FIELD(field).display_name("Field").doc(
          " A handle of the input field (usually a [`TextBox`] instance)."),
      TORVU_FIELD(increase).display_name("Increase").doc(" A handle of the increase button."),
      TORVU_FIELD(decrease).display_name("Decrease").doc(" A handle of the decrease button."),
      TORVU_FIELD(value).display_name("Value").doc(" Current value of the widget."),
      TORVU_FIELD(step).display_name("Step").doc(" Step value of the widget."),
      TORVU_FIELD(min_value).display_name("Min Value").doc(" Min value of the widget."),
      TORVU_FIELD(max_value).display_name("Max Value").doc(" Max value of the widget."),
      TORVU_FIELD(precision)
          .display_name("Precision")
          .doc(" Current precision of the widget in decimal places."),
      TORVU_FIELD(drag_value_scaling)
          .display_name("Drag Value Scaling")
          .doc(" Defines how movement in Y axis will be translated in the actual value change. It is some "
               "sort of "
               "scaling modifier."))

 private:
  // The members as the behaviour, written once for every type, takes them.
  numeric_detail::FieldView view();
};

// One arrow button of a numeric field: a rounded decorator holding a 6 x 6 arrow in `row`,
// enabled when `editable`, taking no keyboard input of its own.
Handle<Button> make_button(const BuildContext& ctx, ArrowHeading direction, usize row, bool editable);

template <NumericScalar T>
class NumericUpDownBuilder {
 public:
  explicit NumericUpDownBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  // Each of the three limits the value to the bounds as they then stand.
  NumericUpDownBuilder&& with_value(T value) && {
    value_ = limit_to_bounds(value, min_value_, max_value_);
    return std::move(*this);
  }
  NumericUpDownBuilder&& with_min_value(T min) && {
    min_value_ = min;
    value_ = limit_to_bounds(value_, min_value_, max_value_);
    return std::move(*this);
  }
  NumericUpDownBuilder&& with_max_value(T max) && {
    max_value_ = max;
    value_ = limit_to_bounds(value_, min_value_, max_value_);
    return std::move(*this);
  }
  // A negative step (a NaN one for floats) is a caller's error.
  NumericUpDownBuilder&& with_step(T step) && {
    if (!is_usable_step(step)) panic("assertion failed: step >= T::zero()");
    step_ = step;
    return std::move(*this);
  }
  NumericUpDownBuilder&& with_precision(usize precision) && {
    precision_ = precision;
    return std::move(*this);
  }
  NumericUpDownBuilder&& with_editable(bool editable) && {
    editable_ = editable;
    return std::move(*this);
  }
  NumericUpDownBuilder&& with_drag_value_scaling(f32 scaling) && {
    drag_value_scaling_ = scaling;
    return std::move(*this);
  }

  // The frame, the text box, the two arrows and their grids, then the field itself, last.
  Handle<NumericUpDown<T>> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  T value_{};
  T step_ = T(1);
  T min_value_ = ScalarTraits<T>::lowest();
  T max_value_ = ScalarTraits<T>::highest();
  usize precision_ = 3;
  bool editable_ = true;
  f32 drag_value_scaling_ = 0.1f;
};

namespace numeric {

// A field told its value, and the value a field's message carries: made once, beside the field,
// for every editor built of fields (the message's variant and payload cost each sender a lot).
template <NumericScalar T>
UiMessage value_message(Handle<UiNode> field, T value);
// The value of a `Value` message of a T field, or null for any other message.
template <NumericScalar T>
const T* value_in(const UiMessage& message);

}  // namespace numeric

#define TORVU_NUMERIC_EXTERN_WIDGET(T)                                              \
  extern template struct numeric::DragContext<T>;                                   \
  extern template struct NumericUpDownMessage<T>;                                   \
  extern template class MessagePayload<NumericUpDownMessage<T>>;                    \
  extern template class ReflectedAs<NumericUpDown<T>, Control>;                     \
  extern template class ControlOf<NumericUpDown<T>, ComponentQueries::OwnTypeOnly>; \
  extern template class NumericUpDown<T>;                                           \
  extern template class NumericUpDownBuilder<T>;                                    \
  extern template UiMessage numeric::value_message<T>(Handle<UiNode>, T);           \
  extern template const T* numeric::value_in<T>(const UiMessage&);
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_EXTERN_WIDGET)
#undef TORVU_NUMERIC_EXTERN_WIDGET

// The editors made of numeric fields hold their handles: those tables are built once, in
// numeric_up_down_shells.cpp, from the handles' and variables' shared bodies: typed ones cost that
// unit about 1.6 times as much, and nothing walks these tables often.
// TORVU_NUMERIC_HANDLE_TABLE(X) of both handle types of T: declared here, defined in that unit.
#define TORVU_NUMERIC_HANDLE_TABLES(T)                 \
  TORVU_NUMERIC_HANDLE_TABLE(Handle<NumericUpDown<T>>) \
  TORVU_NUMERIC_HANDLE_TABLE(InheritableVariable<Handle<NumericUpDown<T>>>)
#define TORVU_NUMERIC_HANDLE_TABLE(...) \
  template <>                           \
  struct ReflectTable<__VA_ARGS__> {    \
    static const ReflectVTable value;   \
  };
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_HANDLE_TABLES)
#undef TORVU_NUMERIC_HANDLE_TABLE

}  // namespace torvu
