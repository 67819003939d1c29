/*
 * Places children wherever they ask to be: measuring offers each child unlimited room, and
 * arranging gives it a rectangle at its desired local position with its desired size.
 */
#include "torvu-ui/canvas.hpp"

#include <limits>

#include "torvu-ui/user_interface.hpp"

namespace torvu {

glm::vec2 Canvas::measure_override(const UserInterface& ui, glm::vec2) const {
  const glm::vec2 unlimited(std::numeric_limits<f32>::infinity());
  for (const Handle<UiNode> child : widget.children) ui.measure_node(child, unlimited);
  // The canvas asks for no room of its own, however large its children are.
  return glm::vec2(0.0f);
}

glm::vec2 Canvas::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  for (const Handle<UiNode> child : widget.children) {
    const Widget& w = ui.node(child).widget();
    // Uses the desired size, so the child must have been measured before this runs. Nothing is
    // clamped to final_size: a child at (300, 0) in a canvas 200 wide is still arranged at 300.
    ui.arrange_node(child, Rect<f32>(w.desired_local_position.get(), w.desired_size));
  }
  return final_size;
}

VisitResult Canvas::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return widget.visit("Widget", visitor);
}

WidgetConstructor Canvas::constructor() {
  return WidgetConstructor::of<Canvas>()
      .with_variant("Canvas",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          CanvasBuilder(WidgetBuilder().with_name("Canvas")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

Handle<UiNode> CanvasBuilder::build(const BuildContext& ctx) && {
  return ctx.add(Canvas(std::move(widget_builder_).build(ctx)));
}

TORVU_INSTANTIATE_WIDGET(Canvas)

}  // namespace torvu
