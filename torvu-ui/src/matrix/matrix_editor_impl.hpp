#pragma once

// The matrix editor's member definitions, included only by the units that instantiate them
// (vec/vec_matrix_*.cpp, a few of the 36 members each). What does not depend on the member lives in
// vec/editor_cells.cpp.
#include <algorithm>
#include <memory>

#include "torvu-ui/grid.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/user_interface.hpp"
#include "vec/editor_cells.hpp"

namespace torvu {

namespace matrix_detail {

template <usize R, usize C>
constexpr editor_cells::Shape kShape{R, C};

// A request to the editor for the whole matrix, its elements in storage order.
template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> void send_whole(UserInterface& ui, Handle<UiNode> editor, const T* whole) {
  typename MatrixEditorMessage<R, C, T>::Matrix matrix;
  std::copy_n(whole, R * C, &matrix[0][0]);
  ui.send(editor, MatrixEditorMessage<R, C, T>(typename MatrixEditorMessage<R, C, T>::Value{matrix}));
}

template <usize R, usize C, NumericScalar T>
constexpr editor_cells::Member<T> kMember{kShape<R, C>, false, &send_whole<R, C, T>};

}  // namespace matrix_detail

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> std::string MatrixEditorMessage<R, C, T>::debug()
const { return editor_cells::value_message_debug(&value.value, &editor_cells::value_text<Matrix>); }

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C>
void MatrixEditor<R, C, T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  // Only its own requests are taken: a request for another matrix editor inside this one bubbles
  // past it.
  const Message* request = message.data<Message>();
  editor_cells::Cells<T>::handle(
      ui, message, {widget, fields, {&value[0][0], &min[0][0], &max[0][0], &step[0][0]}, take_from_cells},
      request != nullptr ? &request->value.value[0][0] : nullptr, matrix_detail::kMember<R, C, T>);
}

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> VisitResult MatrixEditor<R, C, T>::visit(std::string_view name,
                                                                          Visitor& visitor) {
  return editor_cells::Cells<T>::visit(name, visitor, widget, fields, take_from_cells);
}

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> MatrixEditor<R, C, T>::MatrixEditor(const MatrixEditor&) = default;

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C>
void MatrixEditor<R, C, T>::swap_with(MatrixEditor& other) {
  editor_cells::Cells<T>::swap_parts(widget, other.widget, fields, other.fields,
                                     {&value[0][0], &min[0][0], &max[0][0], &step[0][0]},
                                     {&other.value[0][0], &other.min[0][0], &other.max[0][0], &other.step[0][0]},
                                     R * C, take_from_cells, other.take_from_cells);
}

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> std::string MatrixEditor<R, C, T>::debug(bool alternate)
const {
  const void* const values[4] = {&value, &min, &max, &step};
  return editor_cells::Cells<T>::debug("MatrixEditor", widget, fields, values, &editor_cells::value_text<Matrix>,
                                       alternate);
}

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> Handle<UiNode> MatrixEditorBuilder<R, C, T>::build(
    const BuildContext& ctx) && {
  // Made where the node keeps it, around the widget its builder describes: the editor is never
  // moved, and no default widget (with a material of its own) is made only to be replaced.
  MatrixEditor<R, C, T>& editor = *new MatrixEditor<R, C, T>(std::move(widget_builder_).build(ctx));
  std::unique_ptr<Control> made(&editor);
  const Handle<UiNode> grid = editor_cells::Cells<T>::build_grid_of_cells(
      ctx, matrix_detail::kShape<R, C>, {&value_[0][0], &min_[0][0], &max_[0][0], &step_[0][0]}, precision_,
      editable_, editor.fields);
  editor.value = value_;
  editor.min = min_;
  editor.max = max_;
  editor.step = step_;
  return editor_cells::add_editor(ctx, grid, editor.widget, std::move(made));
}

}  // namespace torvu

// Every definition of member (N, N, T), compiled in the unit that names it.
#define TORVU_MATRIX_INSTANTIATE_MEMBER(N, T)                                                          \
  template struct torvu::MatrixEditorMessage<N, N, T>;                                                 \
  template class torvu::MessagePayload<torvu::MatrixEditorMessage<N, N, T>>;                           \
  template class torvu::ReflectedAs<torvu::MatrixEditor<N, N, T>, torvu::Control>;                     \
  template class torvu::ControlOf<torvu::MatrixEditor<N, N, T>, torvu::ComponentQueries::OwnTypeOnly>; \
  template class torvu::MatrixEditor<N, N, T>;                                                         \
  template class torvu::MatrixEditorBuilder<N, N, T>;
#define TORVU_MATRIX_INSTANTIATE(T)     \
  TORVU_MATRIX_INSTANTIATE_MEMBER(2, T) \
  TORVU_MATRIX_INSTANTIATE_MEMBER(3, T) TORVU_MATRIX_INSTANTIATE_MEMBER(4, T)
