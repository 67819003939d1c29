#include "torvu-ui/image_button.hpp"

#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

Handle<UiNode> ImageButtonBuilder::build_button(const BuildContext& ctx) const {
  WidgetBuilder button = WidgetBuilder()
                             .with_tab_index(tab_index)
                             .with_row(row)
                             .with_column(column)
                             .with_width(size.x)
                             .with_height(size.y)
                             .with_margin(margin)
                             .with_visibility(visibility)
                             .with_horizontal_alignment(horizontal_alignment)
                             .with_vertical_alignment(vertical_alignment)
                             .with_tooltip(make_simple_tooltip(ctx, tooltip));
  const Handle<UiNode> icon =
      ImageBuilder(WidgetBuilder()
                       .with_background(image_color ? *image_color : style_brush(ctx.style, "Global.Brush.Brightest"))
                       .with_margin(Thickness::uniform(3.0f))
                       .with_width(image_size.x)
                       .with_height(image_size.y))
          .with_opt_texture(texture)
          .build(ctx);
  return ButtonBuilder(std::move(button)).with_content(icon).build(ctx);
}

RcUiNodeHandle make_simple_tooltip(const BuildContext& ctx, std::string_view text) {
  const Handle<UiNode> caption = TextBuilder(WidgetBuilder()
                                                 .with_margin(Thickness::uniform(2.0f))
                                                 .with_foreground(style_brush(ctx.style, "Global.Brush.Darker")))
                                     .with_wrap(WrapMode::Word)
                                     .with_text(text)
                                     .build(ctx);
  const Handle<UiNode> panel = BorderBuilder(WidgetBuilder()
                                                 .with_visibility(false)
                                                 .with_hit_test_visibility(false)
                                                 .with_width(300.0f)
                                                 .with_foreground(style_brush(ctx.style, "Global.Brush.Darkest"))
                                                 .with_background(Brush::solid(Color(230, 230, 230, 255)))
                                                 .with_child(caption))
                                   .build(ctx);
  return RcUiNodeHandle(panel, ctx.ui().sender());
}

}  // namespace torvu
