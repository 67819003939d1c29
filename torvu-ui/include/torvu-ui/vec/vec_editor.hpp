#pragma once

// The vector editor: a row of N numeric cells, each behind a thin bar in its axis colour, that
// edits a vector of 2, 3 or 4 components with a lower bound, an upper bound and a step for every
// component. A typed cell becomes a request for the whole vector, which the editor clamps, keeps
// its cells in step with and reports as one message. The 36 instances are compiled in src/vec/;
// this header only declares them, and names the cells without their header.
#include <string>
#include <type_traits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"
#include "torvu-ui/vec/cell_list.hpp"

namespace torvu {

template <NumericScalar T>
class NumericUpDown;

template <usize N>
concept VecEditorSize = N >= 2 && N <= 4;

template <NumericScalar T, usize N>
requires VecEditorSize<N>
using EditedVector = glm::vec<static_cast<glm::length_t>(N), T, glm::defaultp>;

template <NumericScalar T, usize N>
requires VecEditorSize<N>
struct VecEditorMessage {
  using Vector = EditedVector<T, N>;
  // ToWidget: take this vector; FromWidget: the editor took it (as asked, before clamping).
  struct Value {
    Vector value;
    friend bool operator==(const Value&, const Value&) = default;
  };
  Value value;

  VecEditorMessage(Value v) : value(v) {}  // NOLINT: the one case
  friend bool operator==(const VecEditorMessage&, const VecEditorMessage&) = default;
  // "Value([[7, 9]])".
  std::string debug() const;
};

template <NumericScalar T, usize N>
requires VecEditorSize<N>
class VecEditor final : public ControlOf<VecEditor<T, N>, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid =
      generic_widget_type_uuid<"torvu_ui::vec::VecEditor", T, std::integral_constant<usize, N>>;
  using Vector = EditedVector<T, N>;
  using Message = VecEditorMessage<T, N>;

  Widget widget;
  // Cell i edits component i.
  std::vector<Handle<NumericUpDown<T>>> fields;
  Vector value = Vector(T(0));
  Vector min = Vector(T(0));
  Vector max = Vector(T(0));
  // Given to the cells when they are built; the editor itself never reads it.
  Vector step = Vector(T(0));
  // Set when the editor was read from a saved form, which holds none of the four vectors: they are
  // taken from the cells before the next message is handled. Not saved, not reflected.
  bool take_from_cells = false;

  VecEditor() = default;
  // Defined with the member and never inlined: the node's copy and the reflected copy call one body.
  [[gnu::noinline]] VecEditor(const VecEditor& other);
  VecEditor& operator=(const VecEditor&) = default;
  explicit VecEditor(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  // Part by part, the widget through one shared body: a whole-value swap would move the editor three
  // times over in every member.
  void swap_with(VecEditor& other);
  friend void swap(VecEditor& a, VecEditor& b) { a.swap_with(b); }
  static WidgetConstructor constructor();

  // "VecEditor { widget: ..., fields: [...], value: [[1, 2]], min: ..., max: ..., step: ... }".
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(VecEditor,
                (generic_type_name_v<"torvu_ui::vec::VecEditor", T, std::integral_constant<usize, N>>),
                "torvu-ui", reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(fields).display_name("Fields"))
};

template <NumericScalar T, usize N>
requires VecEditorSize<N>
class VecEditorBuilder {
 public:
  using Vector = EditedVector<T, N>;

  explicit VecEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  // None of them checks or limits anything; only the cells start within their bounds.
  VecEditorBuilder&& with_value(Vector value) && {
    value_ = value;
    return std::move(*this);
  }
  VecEditorBuilder&& with_min(Vector min) && {
    min_ = min;
    return std::move(*this);
  }
  VecEditorBuilder&& with_max(Vector max) && {
    max_ = max;
    return std::move(*this);
  }
  // Every component zero or more (not NaN): the cells refuse any other step.
  VecEditorBuilder&& with_step(Vector step) && {
    step_ = step;
    return std::move(*this);
  }
  VecEditorBuilder&& with_precision(usize precision) && {
    precision_ = precision;
    return std::move(*this);
  }
  VecEditorBuilder&& with_editable(bool editable) && {
    editable_ = editable;
    return std::move(*this);
  }

  // Mark 0, cell 0, mark 1, cell 1, ..., then their grid, then the editor, last.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Vector value_ = Vector(T(0));
  Vector min_ = Vector(ScalarTraits<T>::lowest());
  Vector max_ = Vector(ScalarTraits<T>::highest());
  Vector step_ = Vector(T(1));
  usize precision_ = 3;
  bool editable_ = true;
};

// The axis colours of components 0 to 3: red, green, blue, purple, all at 120.
Color vec_axis_color(usize component);
// One axis bar: a 4 wide rounded border of `color` on grid row 0, `column`, with an invisible outline.
Handle<UiNode> make_mark(const BuildContext& ctx, usize column, Color color);
// One cell on grid row 0, `column`: its value limited to min, then to max, as the numeric builder does.
template <NumericScalar T>
Handle<UiNode> make_numeric_input(const BuildContext& ctx, usize column, T value, T min, T max, T step,
                                  bool editable, usize precision);

#define TORVU_VEC_EXTERN_CELL(T) \
  extern template Handle<UiNode> make_numeric_input<T>(const BuildContext&, usize, T, T, T, T, bool, usize);
TORVU_NUMERIC_SCALARS(TORVU_VEC_EXTERN_CELL)
#undef TORVU_VEC_EXTERN_CELL

// The message's payload too: the inspector's rows and the rectangle editor send these messages, and
// would each build its operations again.
#define TORVU_VEC_EXTERN_MEMBER(T, N)                                              \
  extern template struct VecEditorMessage<T, N>;                                   \
  extern template class MessagePayload<VecEditorMessage<T, N>>;                    \
  extern template class ReflectedAs<VecEditor<T, N>, Control>;                     \
  extern template class ControlOf<VecEditor<T, N>, ComponentQueries::OwnTypeOnly>; \
  extern template class VecEditor<T, N>;                                           \
  extern template class VecEditorBuilder<T, N>;
#define TORVU_VEC_EXTERN_SIZES(T) \
  TORVU_VEC_EXTERN_MEMBER(T, 2) TORVU_VEC_EXTERN_MEMBER(T, 3) TORVU_VEC_EXTERN_MEMBER(T, 4)
TORVU_NUMERIC_SCALARS(TORVU_VEC_EXTERN_SIZES)
#undef TORVU_VEC_EXTERN_SIZES
#undef TORVU_VEC_EXTERN_MEMBER

// The handles of the members and their variables, which the rectangle editor's rows hold: made
// once, each beside its member (src/vec/vec_editor_impl.hpp).
#define TORVU_VEC_HANDLE_TABLES_ELSEWHERE(T, N)                  \
  TORVU_REFLECT_TABLE_ELSEWHERE(Handle<VecEditor<T, N>>) \
  TORVU_REFLECT_TABLE_ELSEWHERE(InheritableVariable<Handle<VecEditor<T, N>>>)
#define TORVU_VEC_HANDLE_TABLES_OF(T) TORVU_VEC_HANDLE_TABLES_ELSEWHERE(T, 2)
TORVU_NUMERIC_SCALARS(TORVU_VEC_HANDLE_TABLES_OF)
#undef TORVU_VEC_HANDLE_TABLES_OF
#undef TORVU_VEC_HANDLE_TABLES_ELSEWHERE

// The 36 members, for the checks that walk every widget type.
#define TORVU_VEC_MEMBERS_OF(T) VecEditor<T, 2>, VecEditor<T, 3>, VecEditor<T, 4>
using VecEditorTypes =
    TypeList<TORVU_VEC_MEMBERS_OF(i8), TORVU_VEC_MEMBERS_OF(u8), TORVU_VEC_MEMBERS_OF(i16),
             TORVU_VEC_MEMBERS_OF(u16), TORVU_VEC_MEMBERS_OF(i32), TORVU_VEC_MEMBERS_OF(u32),
             TORVU_VEC_MEMBERS_OF(i64), TORVU_VEC_MEMBERS_OF(u64), TORVU_VEC_MEMBERS_OF(isize),
             TORVU_VEC_MEMBERS_OF(usize), TORVU_VEC_MEMBERS_OF(f32), TORVU_VEC_MEMBERS_OF(f64)>;
#undef TORVU_VEC_MEMBERS_OF

}  // namespace torvu
