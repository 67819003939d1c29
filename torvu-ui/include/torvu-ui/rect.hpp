#pragma once

// The rectangle editor: a "Position" row and a "Size" row, each a two-component vector editor,
// editing a `Rect<T>` of one scalar type. The editor owns the rectangle: a row edit becomes a
// request for the whole rectangle, and a stored rectangle is shown again in both rows. The
// twelve instances are compiled in src/rect.cpp; this header only declares them.
#include <string>
#include <string_view>
#include <utility>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu {

template <NumericScalar T>
struct RectEditorMessage {
  // ToWidget: take this rectangle; FromWidget: the editor took it.
  struct Value {
    Rect<T> value;
    friend bool operator==(const Value&, const Value&) = default;
  };
  Value value;

  RectEditorMessage(Value v) : value(v) {}  // NOLINT: the one case
  friend bool operator==(const RectEditorMessage&, const RectEditorMessage&) = default;
  // "Value(Rect { position: [[1, 2]], size: [[3, 4]] })".
  std::string debug() const;
};

template <NumericScalar T>
class RectEditor final : public ControlOf<RectEditor<T>, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = generic_widget_type_uuid<"torvu_ui::rect::RectEditor", T>;
  using Message = RectEditorMessage<T>;
  using Row = VecEditor<T, 2>;

  Widget widget;
  InheritableVariable<Handle<Row>> position;
  InheritableVariable<Handle<Row>> size;
  InheritableVariable<Rect<T>> value{Rect<T>{}};

  RectEditor() = default;
  explicit RectEditor(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  // "RectEditor { widget: ..., position: ..., size: ..., value: Rect { ... } }".
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(
      RectEditor, (generic_type_name_v<"torvu_ui::rect::RectEditor", T>), "torvu-ui",
      reflect_doc(
          "Rect editor widget is used to show and edit [`Rect`] values. It shows four numeric fields: two for "
          "the top left corner of a rect, two for its size.\n\n"
          " RectEditorBuilder<u32>(WidgetBuilder())\n     .with_value(Rect<u32>(0, 0, 64, 32))\n"
          "     .build(ctx);\n\n"
          " Send RectEditorMessage<u32>::Value to the editor to change its rectangle; a change, typed into a "
          "row or requested, is reported as the same message with direction FromWidget and the editor as "
          "its destination."),
      reflect_derived<UiNode>(),
      TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the rect editor."),
      TORVU_FIELD(position).display_name("Position").doc(
          " A handle to a widget, that is used to show/edit position part of the rect."),
      TORVU_FIELD(size).display_name("Size").doc(
          " A handle to a widget, that is used to show/edit size part of the rect."),
      TORVU_FIELD(value).display_name("Value").doc(" Current value of the rect editor."))

 private:
  void handle_request(UserInterface& ui, const UiMessage& message, const Rect<T>& requested);
  void handle_row_report(UserInterface& ui, Handle<UiNode> row, const glm::vec<2, T>& reported);
};

template <NumericScalar T>
class RectEditorBuilder {
 public:
  explicit RectEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  // Kept as given: nothing is clamped or reordered, a negative size included.
  RectEditorBuilder&& with_value(Rect<T> value) && {
    value_ = value;
    return std::move(*this);
  }

  // The position row, the size row, their grid, then the editor, last.
  Handle<UiNode> build(const BuildContext& ctx) &&;

  // One labelled row in `row` of the outer grid: the label in a column 70 wide, the vector
  // editor over T's whole range beside it; (row grid, vector editor).
  static std::pair<Handle<UiNode>, Handle<VecEditor<T, 2>>> create_field(const BuildContext& ctx,
                                                                         std::string_view label,
                                                                         glm::vec<2, T> value, usize row);

 private:
  WidgetBuilder widget_builder_;
  Rect<T> value_{};
};

#define TORVU_RECT_EXTERN_MEMBER(T)                                               \
  extern template struct RectEditorMessage<T>;                                    \
  extern template class MessagePayload<RectEditorMessage<T>>;                     \
  extern template class ReflectedAs<RectEditor<T>, Control>;                      \
  extern template class ControlOf<RectEditor<T>, ComponentQueries::OwnTypeOnly>;  \
  extern template class RectEditor<T>;                                            \
  extern template class RectEditorBuilder<T>;
TORVU_NUMERIC_SCALARS(TORVU_RECT_EXTERN_MEMBER)
#undef TORVU_RECT_EXTERN_MEMBER

// The twelve members, for the checks that walk every widget type.
using RectEditorTypes =
    TypeList<RectEditor<i8>, RectEditor<u8>, RectEditor<i16>, RectEditor<u16>, RectEditor<i32>,
             RectEditor<u32>, RectEditor<i64>, RectEditor<u64>, RectEditor<isize>, RectEditor<usize>,
             RectEditor<f32>, RectEditor<f64>>;

}  // namespace torvu
