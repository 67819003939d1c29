#pragma once

// The vector editor's member definitions, included only by the units of this folder that
// instantiate them (a few of the 36 members each). What does not depend on the member lives in
// editor_cells.cpp and vec_editor_common.cpp.
#include <array>
#include <functional>
#include <memory>

#include "torvu-ui/grid.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vec/vec_editor.hpp"
#include "vec/editor_cells.hpp"

namespace torvu {

namespace vec_detail {

template <NumericScalar T, usize N>
constexpr editor_cells::Shape kShape{N, 1};

// Compiled once in vec_editor_common.cpp: the registry entry around member (T, N)'s maker, and
// the grid row of `size` axis marks each followed by its cell, which `make_cell(column, component)`
// builds.
WidgetConstructor constructor_entry(WidgetConstructor entry, std::string_view scalar_name, usize size,
                                    std::function<VariantResult<UiNode>(UserInterface&)> make);
Handle<UiNode> build_row(const BuildContext& ctx, usize size, FunctionRef<Handle<UiNode>(usize, usize)> make_cell);

}  // namespace vec_detail

template <NumericScalar T, usize N>
requires VecEditorSize<N> std::string VecEditorMessage<T, N>::debug()
const { return editor_cells::value_message_debug(ReflectRef::of(value.value).debug()); }

template <NumericScalar T, usize N>
requires VecEditorSize<N>
void VecEditor<T, N>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using Cells = editor_cells::Cells<T>;
  widget.handle_routed_message(ui, message);
  if (take_from_cells) {
    take_from_cells = false;
    Cells::take_from(ui, fields, vec_detail::kShape<T, N>, {&value[0], &min[0], &max[0], &step[0]});
  }

  using CellMessage = NumericUpDownMessage<T>;
  if (const CellMessage* report = message.data<CellMessage>()) {
    const auto* reported = report->template as<typename CellMessage::Value>();
    if (reported == nullptr || message.direction() != MessageDirection::FromWidget) return;
    Cells::each_cell_at(fields, vec_detail::kShape<T, N>, message.destination(), [&](usize k) {
      Vector wanted = value;
      wanted[static_cast<glm::length_t>(k)] = reported->value;
      ui.send(widget.handle, Message(typename Message::Value{wanted}));
    });
    return;
  }
  // Whatever its destination: a request for a widget inside the editor bubbles through it too.
  if (const Message* request = message.data<Message>();
      request != nullptr && message.direction() == MessageDirection::ToWidget) {
    if (Cells::apply(ui, fields, vec_detail::kShape<T, N>, &request->value.value[0],
                     {&value[0], &min[0], &max[0], &step[0]})) {
      ui.try_send_response(message);
    }
  }
}

template <NumericScalar T, usize N>
requires VecEditorSize<N> VisitResult VecEditor<T, N>::visit(std::string_view name, Visitor& visitor) {
  return editor_cells::Cells<T>::visit(name, visitor, widget, fields, take_from_cells);
}

template <NumericScalar T, usize N>
requires VecEditorSize<N> std::string VecEditor<T, N>::debug(bool alternate)
const {
  const std::string texts[4] = {ReflectRef::of(value).debug(alternate), ReflectRef::of(min).debug(alternate),
                                ReflectRef::of(max).debug(alternate), ReflectRef::of(step).debug(alternate)};
  return editor_cells::Cells<T>::debug("VecEditor", widget, fields, texts, alternate);
}

template <NumericScalar T, usize N>
requires VecEditorSize<N> WidgetConstructor VecEditor<T, N>::constructor() {
  return vec_detail::constructor_entry(WidgetConstructor::of<VecEditor<T, N>>(), ScalarTraits<T>::name, N,
                                       [](UserInterface& ui) {
                                         return VariantResult<UiNode>::handle(
                                             VecEditorBuilder<T, N>(WidgetBuilder().with_name("Vec Editor"))
                                                 .build(BuildContext(ui)));
                                       });
}

template <NumericScalar T, usize N>
requires VecEditorSize<N> Handle<UiNode> VecEditorBuilder<T, N>::build(const BuildContext& ctx) && {
  // Made where the node keeps it: the editor is never moved.
  auto made = std::make_unique<VecEditor<T, N>>();
  VecEditor<T, N>& editor = *made;
  editor.fields.reserve(N);
  const Handle<UiNode> grid = vec_detail::build_row(ctx, N, [&](usize column, usize component) {
    const auto c = static_cast<glm::length_t>(component);
    const Handle<UiNode> cell =
        make_numeric_input<T>(ctx, column, value_[c], min_[c], max_[c], step_[c], editable_, precision_);
    editor.fields.push_back(cell.template transmute<NumericUpDown<T>>());
    return cell;
  });
  editor.widget = std::move(widget_builder_).with_child(grid).build(ctx);
  editor.value = value_;
  editor.min = min_;
  editor.max = max_;
  editor.step = step_;
  return ctx.add_node(UiNode(std::move(made)));
}

}  // namespace torvu

// Every definition of member (T, N), compiled in the unit that names it.
#define TORVU_VEC_INSTANTIATE_MEMBER(T, N)                                                       \
  template struct torvu::VecEditorMessage<T, N>;                                                 \
  template class torvu::ReflectedAs<torvu::VecEditor<T, N>, torvu::Control>;                     \
  template class torvu::ControlOf<torvu::VecEditor<T, N>, torvu::ComponentQueries::OwnTypeOnly>; \
  template class torvu::VecEditor<T, N>;                                                         \
  template class torvu::VecEditorBuilder<T, N>;
#define TORVU_VEC_INSTANTIATE(T) \
  TORVU_VEC_INSTANTIATE_MEMBER(T, 2) TORVU_VEC_INSTANTIATE_MEMBER(T, 3) TORVU_VEC_INSTANTIATE_MEMBER(T, 4)
