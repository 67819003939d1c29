#pragma once

// The vector editor's member definitions, included only by the units that instantiate them
// (vec_matrix_*.cpp, a few of the 36 members each). What does not depend on the member lives in
// editor_cells.cpp and vec_editor_common.cpp.
#include <array>
#include <memory>

#include "torvu-ui/grid.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vec/vec_editor.hpp"
#include "vec/editor_cells.hpp"

namespace torvu {

namespace vec_detail {

template <NumericScalar T, usize N>
constexpr editor_cells::Shape kShape{N, 1};

// Compiled once in vec_editor_common.cpp: the registry entry of member (T, N) from its blank node,
// its package name and its maker, and the grid row of `size` axis marks each followed by its cell,
// which `make_cell(column, component)` builds.
WidgetConstructor constructor_entry(UiNode (*make_blank)(), std::string_view assembly_name,
                                    std::string_view scalar_name, usize size,
                                    VariantResult<UiNode> (*make)(UserInterface&));
Handle<UiNode> build_row(const BuildContext& ctx, usize size, FunctionRef<Handle<UiNode>(usize, usize)> make_cell);
// That row over cells made from `initial`, component by component, appended to `fields`; once per
// scalar type.
template <NumericScalar T>
Handle<UiNode> build_row_of_cells(const BuildContext& ctx, usize size, editor_cells::Initial<T> initial,
                                  usize precision, bool editable, std::vector<Handle<NumericUpDown<T>>>& fields);
#define TORVU_VEC_EXTERN_ROW_OF_CELLS(T)                                                                           \
  extern template Handle<UiNode> build_row_of_cells<T>(const BuildContext&, usize, editor_cells::Initial<T>, usize, \
                                                       bool, std::vector<Handle<NumericUpDown<T>>>&);
TORVU_NUMERIC_SCALARS(TORVU_VEC_EXTERN_ROW_OF_CELLS)
#undef TORVU_VEC_EXTERN_ROW_OF_CELLS

// What a saved member (T, N) is read into: a default editor.
template <NumericScalar T, usize N>
requires VecEditorSize<N> UiNode make_blank() {
  return UiNode(std::unique_ptr<Control>(new VecEditor<T, N>()));
}

// The registry's maker: `build` of member (T, N) over the "Vec Editor" widget; once, in
// vec_editor_common.cpp.
VariantResult<UiNode> make_named(UserInterface& ui, Handle<UiNode> (*build)(const BuildContext&, WidgetBuilder&&));
template <NumericScalar T, usize N>
requires VecEditorSize<N> Handle<UiNode> build_default(const BuildContext& ctx, WidgetBuilder&& widget_builder) {
  return VecEditorBuilder<T, N>(std::move(widget_builder)).build(ctx);
}
// The registry's maker of member (T, N): the editor as the "Vec Editor" widget.
template <NumericScalar T, usize N>
requires VecEditorSize<N> VariantResult<UiNode> make_registered(UserInterface& ui) {
  return make_named(ui, &build_default<T, N>);
}

// A request to the editor for the whole vector.
template <NumericScalar T, usize N>
requires VecEditorSize<N> void send_whole(UserInterface& ui, Handle<UiNode> editor, const T* whole) {
  EditedVector<T, N> vector;
  for (glm::length_t i = 0; i < static_cast<glm::length_t>(N); ++i) vector[i] = whole[i];
  ui.send(editor, VecEditorMessage<T, N>(typename VecEditorMessage<T, N>::Value{vector}));
}

template <NumericScalar T, usize N>
constexpr editor_cells::Member<T> kMember{kShape<T, N>, true, &send_whole<T, N>};

}  // namespace vec_detail

template <NumericScalar T, usize N>
requires VecEditorSize<N> std::string VecEditorMessage<T, N>::debug()
const { return editor_cells::value_message_debug(&value.value, &editor_cells::value_text<Vector>); }

template <NumericScalar T, usize N>
requires VecEditorSize<N>
void VecEditor<T, N>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  // Its own requests are taken whatever their destination: a request for a widget inside the
  // editor bubbles through it too.
  const Message* request = message.data<Message>();
  editor_cells::Cells<T>::handle(ui, message,
                                 {widget, fields, {&value[0], &min[0], &max[0], &step[0]}, take_from_cells},
                                 request != nullptr ? &request->value.value[0] : nullptr, vec_detail::kMember<T, N>);
}

template <NumericScalar T, usize N>
requires VecEditorSize<N> VisitResult VecEditor<T, N>::visit(std::string_view name, Visitor& visitor) {
  return editor_cells::Cells<T>::visit(name, visitor, widget, fields, take_from_cells);
}

template <NumericScalar T, usize N>
requires VecEditorSize<N> VecEditor<T, N>::VecEditor(const VecEditor&) = default;

template <NumericScalar T, usize N>
requires VecEditorSize<N>
void VecEditor<T, N>::swap_with(VecEditor& other) {
  editor_cells::Cells<T>::swap_parts(widget, other.widget, fields, other.fields,
                                     {&value[0], &min[0], &max[0], &step[0]},
                                     {&other.value[0], &other.min[0], &other.max[0], &other.step[0]}, N,
                                     take_from_cells, other.take_from_cells);
}

template <NumericScalar T, usize N>
requires VecEditorSize<N> std::string VecEditor<T, N>::debug(bool alternate)
const {
  const void* const values[4] = {&value, &min, &max, &step};
  return editor_cells::Cells<T>::debug("VecEditor", widget, fields, values, &editor_cells::value_text<Vector>,
                                       alternate);
}

template <NumericScalar T, usize N>
requires VecEditorSize<N> WidgetConstructor VecEditor<T, N>::constructor() {
  return vec_detail::constructor_entry(&vec_detail::make_blank<T, N>, Reflector<VecEditor>::assembly_name_text,
                                       ScalarTraits<T>::name, N, &vec_detail::make_registered<T, N>);
}

template <NumericScalar T, usize N>
requires VecEditorSize<N> Handle<UiNode> VecEditorBuilder<T, N>::build(const BuildContext& ctx) && {
  // Made where the node keeps it, around the widget its builder describes: the editor is never
  // moved, and no default widget (with a material of its own) is made only to be replaced.
  VecEditor<T, N>& editor = *new VecEditor<T, N>(std::move(widget_builder_).build(ctx));
  std::unique_ptr<Control> made(&editor);
  const Handle<UiNode> grid = vec_detail::build_row_of_cells<T>(
      ctx, N, {&value_[0], &min_[0], &max_[0], &step_[0]}, precision_, editable_, editor.fields);
  editor.value = value_;
  editor.min = min_;
  editor.max = max_;
  editor.step = step_;
  return editor_cells::add_editor(ctx, grid, editor.widget, std::move(made));
}

}  // namespace torvu

// Every definition of member (T, N), compiled in the unit that names it.
#define TORVU_VEC_INSTANTIATE_MEMBER(T, N)                                                       \
  template struct torvu::VecEditorMessage<T, N>;                                                 \
  template class torvu::MessagePayload<torvu::VecEditorMessage<T, N>>;                           \
  template class torvu::ReflectedAs<torvu::VecEditor<T, N>, torvu::Control>;                     \
  template class torvu::ControlOf<torvu::VecEditor<T, N>, torvu::ComponentQueries::OwnTypeOnly>; \
  template class torvu::VecEditor<T, N>;                                                         \
  template class torvu::VecEditorBuilder<T, N>;
// The handle tables declared in vec_editor.hpp, from their families' shared bodies as any unit
// without a home would build them: here the member's own reflection is made already.
#define TORVU_VEC_HANDLE_TABLE(...)                                             \
  template <>                                                                   \
  constinit const torvu::ReflectVTable torvu::reflect_detail::HomedTable<__VA_ARGS__>::value = \
      torvu::reflect_detail::built_table<__VA_ARGS__>();
#define TORVU_VEC_INSTANTIATE(T)                                                                          \
  TORVU_VEC_INSTANTIATE_MEMBER(T, 2) TORVU_VEC_INSTANTIATE_MEMBER(T, 3) TORVU_VEC_INSTANTIATE_MEMBER(T, 4) \
  TORVU_VEC_HANDLE_TABLE(torvu::Handle<torvu::VecEditor<T, 2>>)                                           \
  TORVU_VEC_HANDLE_TABLE(torvu::InheritableVariable<torvu::Handle<torvu::VecEditor<T, 2>>>)
