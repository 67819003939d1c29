/*
 * Sizes a widget to the whole screen, whatever visual transform applies to it. Measuring maps the
 * screen size back through the inverse of that transform, offers the result to each child and
 * returns it. Arranging lays each child over the whole final area from the origin. The update step
 * compares the screen size and transform with the pair stored last time and invalidates the layout
 * when either differs.
 */
#include "torvu-ui/screen.hpp"

#include "layout_math.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

glm::vec2 screen_size_in_local_space(glm::vec2 screen_size, const glm::mat3& visual_transform) {
  const glm::mat3 inv = layout_math::inverse_or_zero(visual_transform);
  // Column-major: inv[column][row]. A vector, so the translation column takes no part.
  glm::vec2 v = screen_size;
  // The third row gives the perspective divisor. For an affine transform it is zero for a vector,
  // so the division is skipped: a plain scale of 2 turns 1920 x 1080 into 960 x 540.
  const f32 n = inv[0][2] * v.x + inv[1][2] * v.y;
  if (n != 0.0f) v /= n;
  return glm::vec2(inv[0][0] * v.x + inv[1][0] * v.y, inv[0][1] * v.x + inv[1][1] * v.y);
}

glm::vec2 Screen::measure_override(const UserInterface& ui, glm::vec2) const {
  const glm::vec2 size = screen_size_in_local_space(ui.screen_size, widget.visual_transform);
  for (const Handle<UiNode> child : widget.children) ui.measure_node(child, size);
  return size;
}

glm::vec2 Screen::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, Rect<f32>(glm::vec2(0.0f), final_size));
  return final_size;
}

void Screen::update(f32, UserInterface& ui) {
  bool same = last_screen_size.x == ui.screen_size.x && last_screen_size.y == ui.screen_size.y;
  for (int c = 0; c < 3 && same; ++c) {
    for (int r = 0; r < 3 && same; ++r) same = last_visual_transform[c][r] == widget.visual_transform[c][r];
  }
  if (same) return;
  widget.invalidate_layout();
  last_screen_size = ui.screen_size;
  last_visual_transform = widget.visual_transform;
}

VisitResult Screen::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return widget.visit("Widget", visitor);
}

WidgetConstructor Screen::constructor() {
  return WidgetConstructor::of<Screen>()
      .with_variant("Screen",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ScreenBuilder(WidgetBuilder().with_name("Screen")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

Handle<UiNode> ScreenBuilder::build(const BuildContext& ctx) && {
  // Updates are requested because the update step is where a new screen size or transform is
  // noticed.
  return ctx.add(Screen(std::move(widget_builder_).with_need_update(true).build(ctx)));
}

TORVU_INSTANTIATE_WIDGET(Screen)

}  // namespace torvu
