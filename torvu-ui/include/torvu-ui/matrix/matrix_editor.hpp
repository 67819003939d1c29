#pragma once

// The matrix editor: a grid of R x C numeric cells, one per element, that edits a square matrix of
// order 2, 3 or 4 with a lower bound, an upper bound and a step for every element. A typed cell
// becomes a request for the whole matrix, which the editor clamps, keeps its cells in step with
// and reports as one message. The cells run row by row while the matrix is stored column after
// column: element (r, c) is m[c][r]. The 36 instances are compiled in src/vec/,
// beside the vector editors.
#include <string>
#include <type_traits>
#include <vector>

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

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

template <usize R, usize C>
concept MatrixEditorOrder = R == C&& R >= 2 && R <= 4;

// R rows, C columns: glm names the columns first.
template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C>
using EditedMatrix = glm::mat<static_cast<glm::length_t>(C), static_cast<glm::length_t>(R), T, glm::defaultp>;

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C>
struct MatrixEditorMessage {
  using Matrix = EditedMatrix<R, C, T>;
  // ToWidget: take this matrix; FromWidget: the editor took it (as asked, before clamping).
  struct Value {
    Matrix value;
    friend bool operator==(const Value&, const Value&) = default;
  };
  Value value;

  MatrixEditorMessage(Value v) : value(v) {}  // NOLINT: the one case
  friend bool operator==(const MatrixEditorMessage&, const MatrixEditorMessage&) = default;
  // "Value([[1, 3], [2, 4]])": the columns.
  std::string debug() const;
};

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C>
class MatrixEditor final : public ControlOf<MatrixEditor<R, C, T>, ComponentQueries::OwnTypeOnly> {
 public:
  // One UUID for the three orders over T.
  static constexpr Uuid kTypeUuid =
      generic_widget_type_uuid<"torvu_ui::matrix::MatrixEditor", std::integral_constant<usize, R>,
                               std::integral_constant<usize, C>, T>;
  using Matrix = EditedMatrix<R, C, T>;
  using Message = MatrixEditorMessage<R, C, T>;

  Widget widget;
  // Row by row: cell k edits element (k div C, k mod C).
  std::vector<Handle<NumericUpDown<T>>> fields;
  Matrix value = Matrix(T(0));
  Matrix min = Matrix(T(0));
  Matrix max = Matrix(T(0));
  // Given to the cells when they are built; the editor itself never reads it.
  Matrix step = Matrix(T(0));
  // Set when the editor was read from a saved form, which holds none of the four matrices: they
  // are taken from the cells before the next message is handled. Not saved, not reflected.
  bool take_from_cells = false;

  MatrixEditor() = default;
  // Defined with the member and never inlined: the node's copy and the reflected copy call one body.
  [[gnu::noinline]] MatrixEditor(const MatrixEditor& other);
  MatrixEditor& operator=(const MatrixEditor&) = default;
  explicit MatrixEditor(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  // Part by part, the widget through one shared body: a whole-value swap would move the editor three
  // times over in every member.
  void swap_with(MatrixEditor& other);
  friend void swap(MatrixEditor& a, MatrixEditor& b) { a.swap_with(b); }

  // "MatrixEditor { widget: ..., fields: [...], value: [[1, 0], [0, 1]], min: ..., max: ..., step: ... }".
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(MatrixEditor,
                (generic_type_name_v<"torvu_ui::matrix::MatrixEditor", std::integral_constant<usize, R>,
                                     std::integral_constant<usize, C>, T>),
                "torvu-ui", reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(fields).display_name("Fields"))
};

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C>
class MatrixEditorBuilder {
 public:
  using Matrix = EditedMatrix<R, C, T>;

  explicit MatrixEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  // They only store; only the cells start within their bounds.
  MatrixEditorBuilder&& with_value(Matrix value) && {
    value_ = value;
    return std::move(*this);
  }
  MatrixEditorBuilder&& with_min(Matrix min) && {
    min_ = min;
    return std::move(*this);
  }
  MatrixEditorBuilder&& with_max(Matrix max) && {
    max_ = max;
    return std::move(*this);
  }
  // Every element zero or more (not NaN): the cells refuse any other step.
  MatrixEditorBuilder&& with_step(Matrix step) && {
    step_ = step;
    return std::move(*this);
  }
  MatrixEditorBuilder&& with_precision(usize precision) && {
    precision_ = precision;
    return std::move(*this);
  }
  MatrixEditorBuilder&& with_editable(bool editable) && {
    editable_ = editable;
    return std::move(*this);
  }

  // The cells row by row, then their grid, then the editor, last.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Matrix value_ = Matrix(T(1));
  Matrix min_ = filled(ScalarTraits<T>::lowest());
  Matrix max_ = filled(ScalarTraits<T>::highest());
  Matrix step_ = filled(T(1));
  usize precision_ = 3;
  bool editable_ = true;

  static Matrix filled(T x) {
    Matrix m(T(0));
    for (glm::length_t c = 0; c < static_cast<glm::length_t>(C); ++c)
      for (glm::length_t r = 0; r < static_cast<glm::length_t>(R); ++r) m[c][r] = x;
    return m;
  }
};

// The message's payload too: the inspector's rows send these messages, and would each build its
// operations again.
#define TORVU_MATRIX_EXTERN_MEMBER(N, T)                                                 \
  extern template struct MatrixEditorMessage<N, N, T>;                                   \
  extern template class MessagePayload<MatrixEditorMessage<N, N, T>>;                    \
  extern template class ReflectedAs<MatrixEditor<N, N, T>, Control>;                     \
  extern template class ControlOf<MatrixEditor<N, N, T>, ComponentQueries::OwnTypeOnly>; \
  extern template class MatrixEditor<N, N, T>;                                           \
  extern template class MatrixEditorBuilder<N, N, T>;
#define TORVU_MATRIX_EXTERN_ORDERS(T) \
  TORVU_MATRIX_EXTERN_MEMBER(2, T) TORVU_MATRIX_EXTERN_MEMBER(3, T) TORVU_MATRIX_EXTERN_MEMBER(4, T)
TORVU_NUMERIC_SCALARS(TORVU_MATRIX_EXTERN_ORDERS)
#undef TORVU_MATRIX_EXTERN_ORDERS
#undef TORVU_MATRIX_EXTERN_MEMBER

// The 36 members, for the checks that walk every widget type.
#define TORVU_MATRIX_MEMBERS_OF(T) MatrixEditor<2, 2, T>, MatrixEditor<3, 3, T>, MatrixEditor<4, 4, T>
using MatrixEditorTypes =
    TypeList<TORVU_MATRIX_MEMBERS_OF(i8), TORVU_MATRIX_MEMBERS_OF(u8), TORVU_MATRIX_MEMBERS_OF(i16),
             TORVU_MATRIX_MEMBERS_OF(u16), TORVU_MATRIX_MEMBERS_OF(i32), TORVU_MATRIX_MEMBERS_OF(u32),
             TORVU_MATRIX_MEMBERS_OF(i64), TORVU_MATRIX_MEMBERS_OF(u64), TORVU_MATRIX_MEMBERS_OF(isize),
             TORVU_MATRIX_MEMBERS_OF(usize), TORVU_MATRIX_MEMBERS_OF(f32), TORVU_MATRIX_MEMBERS_OF(f64)>;
#undef TORVU_MATRIX_MEMBERS_OF

}  // namespace torvu
