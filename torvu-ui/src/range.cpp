// The range editor's parts that do not depend on the scalar type, and its instances for the
// integers up to 32 bits; range_wide.cpp holds the other six.
#include "range_impl.hpp"

#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

namespace range_cpp {

WidgetBuilder field_widget(usize column) {
  return WidgetBuilder().with_margin(Thickness::uniform(1.0f)).with_column(column);
}

Widget build_frame(const BuildContext& ctx, WidgetBuilder widget_builder, Handle<UiNode> start, Handle<UiNode> end) {
  const Handle<UiNode> separator = TextBuilder(field_widget(1))
                                       .with_text("..")
                                       .with_vertical_text_alignment(VerticalAlignment::Center)
                                       .build(ctx);
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(start).with_child(separator).with_child(end))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::strict(10.0f))
                                  .add_column(GridDimension::stretch())
                                  .build(ctx);
  return std::move(widget_builder).with_child(grid).build(ctx);
}

WidgetConstructor constructor_entry(WidgetConstructor entry, std::string_view scalar_name,
                                    std::function<VariantResult<UiNode>(UserInterface&)> make) {
  return std::move(entry)
      .with_variant("Range Editor<" + std::string(scalar_name) + ">", std::move(make))
      .with_group("Range");
}

}  // namespace range_cpp

TORVU_RANGE_INSTANTIATE_MEMBER(i8)
TORVU_RANGE_INSTANTIATE_MEMBER(u8)
TORVU_RANGE_INSTANTIATE_MEMBER(i16)
TORVU_RANGE_INSTANTIATE_MEMBER(u16)
TORVU_RANGE_INSTANTIATE_MEMBER(i32)
TORVU_RANGE_INSTANTIATE_MEMBER(u32)

}  // namespace torvu
