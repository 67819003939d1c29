#pragma once

// The matrix editor's member definitions, included only by the units of this folder that
// instantiate them (a few of the 36 members each). What does not depend on the member lives in
// vec/editor_cells.cpp.
#include <array>
#include <memory>

#include "torvu-ui/grid.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"
#include "vec/editor_cells.hpp"

namespace torvu {

namespace matrix_detail {

template <usize R, usize C>
constexpr editor_cells::Shape kShape{R, C};

}  // namespace matrix_detail

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> std::string MatrixEditorMessage<R, C, T>::debug()
const { return editor_cells::value_message_debug(ReflectRef::of(value.value).debug()); }

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C>
void MatrixEditor<R, C, T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using Cells = editor_cells::Cells<T>;
  constexpr editor_cells::Shape shape = matrix_detail::kShape<R, C>;
  widget.handle_routed_message(ui, message);
  if (take_from_cells) {
    take_from_cells = false;
    Cells::take_from(ui, fields, shape, {&value[0][0], &min[0][0], &max[0][0], &step[0][0]});
  }

  using CellMessage = NumericUpDownMessage<T>;
  if (const CellMessage* report = message.data<CellMessage>()) {
    const auto* reported = report->template as<typename CellMessage::Value>();
    if (reported == nullptr || message.direction() != MessageDirection::FromWidget) return;
    Cells::each_cell_at(fields, shape, message.destination(), [&](usize k) {
      Matrix wanted = value;
      (&wanted[0][0])[shape.storage_of(k)] = reported->value;
      ui.send(widget.handle, Message(typename Message::Value{wanted}));
    });
    return;
  }
  // Only its own: a request for another matrix editor inside this one bubbles past it.
  if (const Message* request = message.data<Message>(); request != nullptr && message.is_for(widget.handle) &&
                                                        message.direction() == MessageDirection::ToWidget) {
    if (Cells::apply(ui, fields, shape, &request->value.value[0][0],
                     {&value[0][0], &min[0][0], &max[0][0], &step[0][0]})) {
      ui.try_send_response(message);
    }
  }
}

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> VisitResult MatrixEditor<R, C, T>::visit(std::string_view name,
                                                                          Visitor& visitor) {
  return editor_cells::Cells<T>::visit(name, visitor, widget, fields, take_from_cells);
}

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> std::string MatrixEditor<R, C, T>::debug(bool alternate)
const {
  const std::string texts[4] = {ReflectRef::of(value).debug(alternate), ReflectRef::of(min).debug(alternate),
                                ReflectRef::of(max).debug(alternate), ReflectRef::of(step).debug(alternate)};
  return editor_cells::Cells<T>::debug("MatrixEditor", widget, fields, texts, alternate);
}

template <usize R, usize C, NumericScalar T>
requires MatrixEditorOrder<R, C> Handle<UiNode> MatrixEditorBuilder<R, C, T>::build(
    const BuildContext& ctx) && {
  std::array<Handle<UiNode>, R * C> cells;
  // Made where the node keeps it: the editor is never moved.
  auto made = std::make_unique<MatrixEditor<R, C, T>>();
  MatrixEditor<R, C, T>& editor = *made;
  editor.fields.reserve(R * C);
  for (usize i = 0; i < R; ++i) {
    for (usize j = 0; j < C; ++j) {
      const auto r = static_cast<glm::length_t>(i);
      const auto c = static_cast<glm::length_t>(j);
      cells[i * C + j] = editor_cells::Cells<T>::build_cell(ctx, i, j, value_[c][r], min_[c][r], max_[c][r],
                                                            step_[c][r], precision_, editable_);
      editor.fields.push_back(cells[i * C + j].template transmute<NumericUpDown<T>>());
    }
  }
  std::array<GridDimension, R> rows;
  rows.fill(GridDimension::stretch());
  std::array<GridDimension, C> columns;
  columns.fill(GridDimension::stretch());
  const Handle<UiNode> grid = editor_cells::build_grid(ctx, cells, rows, columns);
  editor.widget = std::move(widget_builder_).with_child(grid).build(ctx);
  editor.value = value_;
  editor.min = min_;
  editor.max = max_;
  editor.step = step_;
  return ctx.add_node(UiNode(std::move(made)));
}

}  // namespace torvu

// Every definition of member (N, N, T), compiled in the unit that names it.
#define TORVU_MATRIX_INSTANTIATE_MEMBER(N, T)                                                          \
  template struct torvu::MatrixEditorMessage<N, N, T>;                                                 \
  template class torvu::ReflectedAs<torvu::MatrixEditor<N, N, T>, torvu::Control>;                     \
  template class torvu::ControlOf<torvu::MatrixEditor<N, N, T>, torvu::ComponentQueries::OwnTypeOnly>; \
  template class torvu::MatrixEditor<N, N, T>;                                                         \
  template class torvu::MatrixEditorBuilder<N, N, T>;
#define TORVU_MATRIX_INSTANTIATE(T)     \
  TORVU_MATRIX_INSTANTIATE_MEMBER(2, T) \
  TORVU_MATRIX_INSTANTIATE_MEMBER(3, T) TORVU_MATRIX_INSTANTIATE_MEMBER(4, T)
