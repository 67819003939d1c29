// The rectangle editor for the twelve scalar types, in one unit: what does not depend on the
// scalar type (labels, rows, the frame, the registry entry's texts) is plain code here, and
// each member's typed shell calls it.
#include "torvu-ui/rect.hpp"

#include <memory>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "editor_fields.hpp"
#include "range_variable_visit.hpp"

namespace torvu {

namespace rect_cpp {

Handle<UiNode> make_label(const BuildContext& ctx, std::string_view label) {
  return TextBuilder(WidgetBuilder()).with_text(label).with_vertical_text_alignment(VerticalAlignment::Center).build(ctx);
}

// The row holding a label and its vector editor.
Handle<UiNode> make_row(const BuildContext& ctx, usize row, Handle<UiNode> label, Handle<UiNode> editor) {
  return GridBuilder(WidgetBuilder()
                         .with_margin(Thickness{10.0f, 0.0f, 0.0f, 0.0f})
                         .with_row(row)
                         .with_child(label)
                         .with_child(editor))
      .add_column(GridDimension::strict(70.0f))
      .add_column(GridDimension::stretch())
      .add_row(GridDimension::stretch())
      .build(ctx);
}

// The grid of the two rows, then the editor's own widget.
Widget build_frame(const BuildContext& ctx, WidgetBuilder widget_builder, Handle<UiNode> position_row,
                   Handle<UiNode> size_row) {
  const Handle<UiNode> rows[] = {position_row, size_row};
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_children(rows))
                                  .add_row(GridDimension::stretch())
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .build(ctx);
  return std::move(widget_builder).with_child(grid).build(ctx);
}

// A message's text, "Value(Rect { ... })", around the rectangle's own.
std::string value_text(const std::string& rect) { return "Value(" + rect + ")"; }

// The editor's debug text; the rectangle is written by its own debug, not through reflection.
std::string editor_debug(ReflectRef widget, ReflectRef position, ReflectRef size, std::string value, bool alternate) {
  const debug_text::Field fields[] = {
      {"widget", widget.debug(alternate)},
      {"position", position.debug(alternate)},
      {"size", size.debug(alternate)},
      {"value", std::move(value)},
  };
  return debug_text::struct_text("RectEditor", fields, alternate);
}

// The registry entry, WidgetConstructor::of's with one variant that `make` builds, made once for
// every scalar type from plain functions.
WidgetConstructor constructor_entry(UiNode (*make_default)(), std::string_view assembly_name,
                                    std::string_view scalar_name, Handle<UiNode> (*make)(UserInterface&)) {
  WidgetConstructor entry;
  entry.default_constructor = make_default;
  entry.assembly_name = assembly_name;
  return std::move(entry)
      .with_variant("Rect Editor<" + std::string(scalar_name) + ">",
                    [make](UserInterface& ui) { return VariantResult<UiNode>::handle(make(ui)); })
      .with_group("Rect");
}

}  // namespace rect_cpp

template <NumericScalar T>
std::string RectEditorMessage<T>::debug() const {
  return rect_cpp::value_text(value.value.debug());
}

// Called, not inlined, by the table's debug text too.
template <NumericScalar T>
[[gnu::noinline]] std::string RectEditor<T>::debug(bool alternate) const {
  return rect_cpp::editor_debug(ReflectRef::of(widget), ReflectRef::of(position), ReflectRef::of(size),
                                value.get().debug(alternate), alternate);
}

template <NumericScalar T>
void RectEditor<T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);

  if (const Message* request = message.data<Message>()) {
    if (message.destination() == widget.handle && message.direction() == MessageDirection::ToWidget) {
      handle_request(ui, message, request->value.value);
    }
    return;
  }
  using RowMessage = VecEditorMessage<T, 2>;
  if (const RowMessage* report = message.data<RowMessage>();
      report != nullptr && message.direction() == MessageDirection::FromWidget) {
    handle_row_report(ui, message.destination(), report->value.value);
  }
}

template <NumericScalar T>
void RectEditor<T>::handle_request(UserInterface& ui, const UiMessage& message, const Rect<T>& requested) {
  // IEEE equality: a NaN anywhere is always a change, -0 equals +0.
  if (requested == value.get()) return;
  value.replace_and_mark(requested);
  // The rows show the stored halves again, or the next row edit would write a stale half back.
  // Sync-only: a row's answer to a half it cannot hold equal (a NaN) must not come back here as
  // an edit.
  using RowMessage = VecEditorMessage<T, 2>;
  ui.send_sync(position.get(), RowMessage(typename RowMessage::Value{requested.position}));
  ui.send_sync(size.get(), RowMessage(typename RowMessage::Value{requested.size}));
  ui.try_send_response(message);
}

template <NumericScalar T>
void RectEditor<T>::handle_row_report(UserInterface& ui, Handle<UiNode> row, const glm::vec<2, T>& reported) {
  const Rect<T>& stored = value.get();
  Rect<T> wanted = stored;
  if (row == position.get().template transmute<UiNode>()) {
    if (reported == stored.position) return;
    wanted.position = reported;
  } else if (row == size.get().template transmute<UiNode>()) {
    if (reported == stored.size) return;
    wanted.size = reported;
  } else {
    return;
  }
  ui.send(widget.handle, Message(typename Message::Value{wanted}));
}

template <NumericScalar T>
VisitResult RectEditor<T>::visit(std::string_view name, Visitor& visitor) {
  using range_variable_visit::visited;
  const editor_fields::Visited fields[] = {editor_fields::visited("Widget", widget), visited("Position", position),
                                           visited("Size", size), visited("Value", value)};
  return editor_fields::visit_region(visitor, name, fields);
}

template <NumericScalar T>
WidgetConstructor RectEditor<T>::constructor() {
  return rect_cpp::constructor_entry(
      [] { return NodeHolderTraits<UiNode>::make_default<RectEditor<T>>(); },
      Reflector<RectEditor<T>>::assembly_name_text, ScalarTraits<T>::name,
      [](UserInterface& ui) { return RectEditorBuilder<T>(WidgetBuilder()).build(BuildContext(ui)); });
}

template <NumericScalar T>
std::pair<Handle<UiNode>, Handle<VecEditor<T, 2>>> RectEditorBuilder<T>::create_field(const BuildContext& ctx,
                                                                                     std::string_view label,
                                                                                     glm::vec<2, T> value,
                                                                                     usize row) {
  const Handle<UiNode> text = rect_cpp::make_label(ctx, label);
  using V = glm::vec<2, T>;
  const Handle<UiNode> editor = VecEditorBuilder<T, 2>(WidgetBuilder().with_column(1))
                                    .with_value(value)
                                    .with_min(V(ScalarTraits<T>::lowest()))
                                    .with_max(V(ScalarTraits<T>::highest()))
                                    .with_step(V(T(1)))
                                    .with_precision(3)
                                    .build(ctx);
  return {rect_cpp::make_row(ctx, row, text, editor), editor.template transmute<VecEditor<T, 2>>()};
}

// Called, not inlined, by the registry entry's maker: one body per type is enough.
template <NumericScalar T>
[[gnu::noinline]] Handle<UiNode> RectEditorBuilder<T>::build(const BuildContext& ctx) && {
  const auto [position_row, position] = create_field(ctx, "Position", value_.position, 0);
  const auto [size_row, size] = create_field(ctx, "Size", value_.size, 1);
  // Made where the node keeps it: the editor is never moved.
  auto made = std::make_unique<RectEditor<T>>(
      rect_cpp::build_frame(ctx, std::move(widget_builder_), position_row, size_row));
  RectEditor<T>& editor = *made;
  editor.position = InheritableVariable<Handle<VecEditor<T, 2>>>(position);
  editor.size = InheritableVariable<Handle<VecEditor<T, 2>>>(size);
  editor.value = InheritableVariable<Rect<T>>(value_);
  return ctx.add_node(UiNode(std::move(made)));
}

#define TORVU_RECT_INSTANTIATE_MEMBER(T)                                  \
  template struct RectEditorMessage<T>;                                   \
  template class MessagePayload<RectEditorMessage<T>>;                    \
  template class ReflectedAs<RectEditor<T>, Control>;                     \
  template class ControlOf<RectEditor<T>, ComponentQueries::OwnTypeOnly>; \
  template class RectEditor<T>;                                           \
  template class RectEditorBuilder<T>;
TORVU_NUMERIC_SCALARS(TORVU_RECT_INSTANTIATE_MEMBER)
#undef TORVU_RECT_INSTANTIATE_MEMBER

}  // namespace torvu
