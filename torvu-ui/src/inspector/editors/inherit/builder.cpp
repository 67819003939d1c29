// The row's builder, apart from the row's routing and saved form: the widgets it makes (grid,
// button, image, tooltip) and the style it reads cost their headers only here.
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/image_button.hpp"
#include "torvu-ui/inspector/editors/inherit/editor.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

// Consumes the builder and nests the parts as row widget, grid, then the inner container beside
// the revert button. Children are made first because each parent is given finished handles.
Handle<UiNode> InheritablePropertyEditorBuilder::build(const BuildContext& ctx) && {
  WidgetBuilder grid = WidgetBuilder().with_child(container_);
  // The button is built for unmodified rows too and only its visibility follows modified_, so
  // editor.revert refers to a button in either case.
  WidgetBuilder button = WidgetBuilder()
                             .with_visibility(modified_)
                             .with_width(22.0f)
                             .with_height(22.0f)
                             .with_vertical_alignment(VerticalAlignment::Top)
                             .with_tooltip(make_simple_tooltip(ctx, "Revert To Parent"))
                             .with_margin(Thickness::uniform(1.0f))
                             .with_column(1);
  // With its margin of 3 on each side the 16-unit image takes 16 + 2 * 3 = 22 units, the size of
  // the button.
  const Handle<UiNode> icon = ImageBuilder(WidgetBuilder()
                                               .with_background(style_brush(ctx.style, "Global.Brush.Brightest"))
                                               .with_margin(Thickness::uniform(3.0f))
                                               .with_width(16.0f)
                                               .with_height(16.0f))
                                  .with_opt_texture(*REVERT_ICON)
                                  .build(ctx);
  const Handle<UiNode> revert = ButtonBuilder(std::move(button)).with_content(icon).build(ctx);
  // The property's container gets the stretching column; the automatic one needs 22 + 2 * 1 = 24
  // units for the button and its margin.
  const Handle<UiNode> cells = GridBuilder(std::move(grid).with_child(revert))
                                   .add_row(GridDimension::automatic())
                                   .add_column(GridDimension::stretch())
                                   .add_column(GridDimension::automatic())
                                   .build(ctx);
  InheritablePropertyEditor editor(std::move(widget_builder_).with_child(cells).build(ctx));
  editor.revert = revert.transmute<Button>();
  editor.inner_editor = inner_editor_;
  // The editor is moved into the ui here, so its handles must be set before this call.
  return ctx.add(std::move(editor));
}

}  // namespace torvu
