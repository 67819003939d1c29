// The pointer-sized and floating-point instances of the numeric field, and its arrow buttons.
#include "numeric_up_down_impl.hpp"

namespace torvu {

Handle<Button> make_button(const BuildContext& ctx, ArrowHeading direction, usize row, bool editable) {
  const Handle<UiNode> back =
      DecoratorBuilder(
          BorderBuilder(WidgetBuilder().with_foreground(style_brush(ctx.style, "Global.Brush.Lighter")))
              .with_corner_radius(2.0f)
              .with_pad_by_corner_radius(false))
          .with_normal_brush(style_brush(ctx.style, "Global.Brush.Primary"))
          .with_hover_brush(style_brush(ctx.style, "Global.Brush.Light"))
          .with_pressed_brush(style_brush(ctx.style, "Global.Brush.BrightBlue"))
          .with_pressable(true)
          .with_selected(false)
          .build(ctx);
  const Handle<UiNode> arrow = make_arrow_non_uniform_size(ctx, direction, 6.0f, 6.0f);
  const Handle<UiNode> button =
      ButtonBuilder(
          WidgetBuilder().with_enabled(editable).with_margin(Thickness{0.0f, 0.0f, 1.0f, 0.0f}).with_row(row))
          .with_back(back)
          .with_content(arrow)
          .build(ctx);
  // Button builders mark every button as taking keyboard input; these arrows take none.
  ctx.ui().try_get_of_mut<Button>(button)->widget.accepts_input = false;
  return button.transmute<Button>();
}

TORVU_NUMERIC_INSTANTIATE_WIDGET(isize)
TORVU_NUMERIC_INSTANTIATE_WIDGET(usize)
TORVU_NUMERIC_INSTANTIATE_WIDGET(f32)
TORVU_NUMERIC_INSTANTIATE_WIDGET(f64)

}  // namespace torvu
