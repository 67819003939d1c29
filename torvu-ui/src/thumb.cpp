/*
 * Turns mouse messages on a thumb widget into drag messages. A left press stores the press point,
 * takes the mouse capture if it is free and posts DragStarted; moves and the release are then
 * acted on only while the thumb holds the capture. The thumb does not move itself: it only posts
 * what happened, with movement converted by local_offset into its own space.
 */
#include "torvu-ui/thumb.hpp"

#include <glm/mat3x3.hpp>

#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace thumb_cpp {

// The pointer movement in the thumb's own space: the inverse's linear part, after the division
// by the projective row when it is not 0; nothing for a transform without an inverse.
glm::vec2 local_offset(const glm::mat3& visual_transform, glm::vec2 d) {
  // The inverse divides by the determinant, so a zero one, such as a scale of 0 on one axis, would
  // fill the result with infinities or NaN.
  if (glm::determinant(visual_transform) == 0.0f) return glm::vec2(0.0f);
  const glm::mat3 m = glm::inverse(visual_transform);
  const f32 n = m[0][2] * d.x + m[1][2] * d.y;
  if (n != 0.0f) d /= n;
  // The translation column m[2] is left out because d is a difference, not a point. With a visual
  // transform that scales by 2, a movement of (10, 4) becomes (5, 2).
  return glm::vec2(m[0][0] * d.x + m[1][0] * d.y, m[0][1] * d.x + m[1][1] * d.y);
}

}  // namespace thumb_cpp

std::string ThumbMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, DragStarted>) return "DragStarted { position: " + ui_text::vec2_text(c.position) + " }";
        if constexpr (std::is_same_v<C, DragDelta>) return "DragDelta { offset: " + ui_text::vec2_text(c.offset) + " }";
        if constexpr (std::is_same_v<C, DragCompleted>) return "DragCompleted { position: " + ui_text::vec2_text(c.position) + " }";
        return "";
      },
      value);
}

void Thumb::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const WidgetMessage* msg = message.data<WidgetMessage>();
  if (msg == nullptr) return;
  const Handle<UiNode> self = widget.handle;
  // Presses on any descendant count: the destination is not checked.
  if (const auto* down = msg->as<WidgetMessage::MouseDown>()) {
    if (message.handled() || down->button != MouseButton::left()) return;
    if (ui.captured_node.is_none()) ui.captured_node = self;
    message.set_handled(true);
    click_pos = down->pos;
    ui.post(self, ThumbMessage(ThumbMessage::DragStarted{widget.actual_local_position}));
  } else if (const auto* up = msg->as<WidgetMessage::MouseUp>()) {
    if (ui.captured_node != self || up->button != MouseButton::left()) return;
    ui.post(self, ThumbMessage(ThumbMessage::DragCompleted{widget.actual_local_position}));
    ui.captured_node = Handle<UiNode>();
  } else if (const auto* move = msg->as<WidgetMessage::MouseMove>()) {
    // click_pos stays at the press point, so the offset is the whole movement since the press and
    // not the step since the last move. A press at x = 10 with moves to 12 and 15 gives 2 and then
    // 5, before the transform.
    if (ui.captured_node != self || move->state.left != ButtonState::Pressed) return;
    ui.post(self, ThumbMessage(ThumbMessage::DragDelta{thumb_cpp::local_offset(widget.visual_transform, move->pos - click_pos)}));
  }
}

VisitResult Thumb::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return torvu::visit("ClickPos", click_pos, visitor);
}

Handle<UiNode> ThumbBuilder::build(const BuildContext& ctx) && { return ctx.add(Thumb(std::move(widget_builder_).build(ctx))); }

TORVU_INSTANTIATE_WIDGET(Thumb)

}  // namespace torvu
