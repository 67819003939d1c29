#pragma once

// The range editor: two numeric fields side by side, the start on the left and the end on the
// right with ".." between them, editing a `Range<T>` of one scalar type. A typed edit is taken
// only while it keeps the start strictly below the end; a range set by request is stored as it
// comes, in any order. The twelve instances are compiled in src/range.cpp; this header only
// declares them, and names the fields without their header.
#include <string>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"

namespace torvu {

template <NumericScalar T>
class NumericUpDown;

template <NumericScalar T>
struct RangeEditorMessage {
  // ToWidget: take this range; FromWidget: the editor took it.
  struct Value {
    Range<T> value;
    friend bool operator==(const Value&, const Value&) = default;
  };
  Value value;

  RangeEditorMessage(Value v) : value(v) {}  // NOLINT: the one case
  friend bool operator==(const RangeEditorMessage&, const RangeEditorMessage&) = default;
  // "Value(1..5)".
  std::string debug() const;
};

template <NumericScalar T>
class RangeEditor final : public ControlOf<RangeEditor<T>, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = generic_widget_type_uuid<"torvu_ui::range::RangeEditor", T>;
  using Message = RangeEditorMessage<T>;
  // The flags of the editor's own corrections to its fields: messages carrying exactly these
  // pass the editor unnoticed, so a correction never starts another exchange.
  static constexpr u64 kCorrectionFlags = 1;

  Widget widget;
  InheritableVariable<Range<T>> value{Range<T>{}};
  InheritableVariable<Handle<NumericUpDown<T>>> start;
  InheritableVariable<Handle<NumericUpDown<T>>> end;

  RangeEditor() = default;
  explicit RangeEditor(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  // "RangeEditor { widget: ..., value: 0..1, start: ..., end: ... }".
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(
      RangeEditor, (generic_type_name_v<"torvu_ui::range::RangeEditor", T>), "torvu-ui",
      reflect_doc(
          " Range editor edits ranges such as 0..1 of any numeric type: a start and an end, each in a "
          "numeric field. An edit that would put the start at or above the end is refused and the field "
          "shows the limit again.\n\n"
          " RangeEditorBuilder<f32>(WidgetBuilder())\n     .with_value(Range<f32>{0.0f, 1.0f})\n"
          "     .build(ctx);\n\n"
          " Send RangeEditorMessage<f32>::Value to the editor to change its range; a change is reported as "
          "the same message with direction FromWidget. The range's type must match the editor's exactly: "
          "a RangeEditorMessage<u32> sent to a RangeEditor<f32> has no effect."),
      reflect_derived<UiNode>(),
      TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the range editor."),
      TORVU_FIELD(value).display_name("Value").doc(" Current value of the range editor."),
      TORVU_FIELD(start).display_name("Start").doc(
          " A handle to numeric field that is used to show/modify start value of the current range."),
      TORVU_FIELD(end).display_name("End").doc(
          " A handle to numeric field that is used to show/modify end value of the current range."))

 private:
  void handle_request(UserInterface& ui, const UiMessage& message, const Range<T>& requested);
  void handle_field_edit(UserInterface& ui, Handle<UiNode> field, T typed);
};

template <NumericScalar T>
class RangeEditorBuilder {
 public:
  explicit RangeEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  // Kept as given, in any order.
  RangeEditorBuilder&& with_value(Range<T> value) && {
    value_ = value;
    return std::move(*this);
  }

  // The start field, the end field, the separator, their grid, then the editor, last.
  Handle<RangeEditor<T>> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Range<T> value_{};
};

#define TORVU_RANGE_EXTERN_MEMBER(T)                                                \
  extern template struct RangeEditorMessage<T>;                                     \
  extern template class MessagePayload<RangeEditorMessage<T>>;                      \
  extern template class ReflectedAs<RangeEditor<T>, Control>;                       \
  extern template class ControlOf<RangeEditor<T>, ComponentQueries::OwnTypeOnly>;   \
  extern template class RangeEditor<T>;                                             \
  extern template class RangeEditorBuilder<T>;
TORVU_NUMERIC_SCALARS(TORVU_RANGE_EXTERN_MEMBER)
#undef TORVU_RANGE_EXTERN_MEMBER

// The twelve members, for the checks that walk every widget type.
using RangeEditorTypes =
    TypeList<RangeEditor<i8>, RangeEditor<u8>, RangeEditor<i16>, RangeEditor<u16>, RangeEditor<i32>,
             RangeEditor<u32>, RangeEditor<i64>, RangeEditor<u64>, RangeEditor<isize>, RangeEditor<usize>,
             RangeEditor<f32>, RangeEditor<f64>>;

}  // namespace torvu
