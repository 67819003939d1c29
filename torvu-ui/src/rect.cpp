// The rectangle editor's parts that do not depend on the scalar type, and its instances for the
// integers up to 32 bits; rect_wide.cpp holds the other six.
#include "rect_impl.hpp"

#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

namespace rect_cpp {

Handle<UiNode> make_label(const BuildContext& ctx, std::string_view label) {
  return TextBuilder(WidgetBuilder()).with_text(label).with_vertical_text_alignment(VerticalAlignment::Center).build(ctx);
}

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

WidgetConstructor constructor_entry(WidgetConstructor entry, std::string_view scalar_name,
                                    std::function<VariantResult<UiNode>(UserInterface&)> make) {
  return std::move(entry)
      .with_variant("Rect Editor<" + std::string(scalar_name) + ">", std::move(make))
      .with_group("Rect");
}

}  // namespace rect_cpp

TORVU_RECT_INSTANTIATE_MEMBER(i8)
TORVU_RECT_INSTANTIATE_MEMBER(u8)
TORVU_RECT_INSTANTIATE_MEMBER(i16)
TORVU_RECT_INSTANTIATE_MEMBER(u16)
TORVU_RECT_INSTANTIATE_MEMBER(i32)
TORVU_RECT_INSTANTIATE_MEMBER(u32)

}  // namespace torvu
