#include "torvu-ui/popup.hpp"

#include "control_helpers.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/border.hpp"

namespace torvu {

namespace popup_cpp {

constexpr std::string_view kPlacementNames[] = {"LeftTop", "RightTop", "Center", "LeftBottom",
                                                "RightBottom", "Cursor", "Position"};

// The top-left corner the popup opens at, in screen space.
glm::vec2 open_position(const UserInterface& ui, const Placement& p, glm::vec2 size) {
  const UiNode* target = ui.try_get(p.target);
  const Rect<f32> bounds = target != nullptr ? target->widget().screen_bounds() : Rect<f32>(glm::vec2(0.0f), ui.screen_size);
  switch (p.kind) {
    case Placement::Kind::LeftTop: return {bounds.x(), bounds.y()};
    case Placement::Kind::RightTop: return {bounds.x() + bounds.w() - size.x, bounds.y()};
    case Placement::Kind::Center: return {bounds.x() + (bounds.w() - size.x) * 0.5f, bounds.y() + (bounds.h() - size.y) * 0.5f};
    case Placement::Kind::LeftBottom: return {bounds.x(), bounds.y() + bounds.h()};
    case Placement::Kind::RightBottom: return {bounds.x() + bounds.w() - size.x, bounds.y() + bounds.h()};
    case Placement::Kind::Cursor: return ui.cursor_position;
    case Placement::Kind::Position: return p.position;
  }
  return {0.0f, 0.0f};
}

}  // namespace popup_cpp

std::string Placement::debug() const {
  const std::string_view name = popup_cpp::kPlacementNames[static_cast<usize>(kind)];
  if (kind == Kind::Position) {
    return fmt::format("Position {{ position: [{}, {}], target: {} }}", ui_text::float_text(position.x),
                       ui_text::float_text(position.y), target);
  }
  return fmt::format("{}({})", name, target);
}

VisitResult Placement::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(kind);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id > static_cast<u32>(Kind::Position)) {
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `Placement`: `{}`", id)));
    }
    kind = static_cast<Kind>(id);
  }
  TORVU_VISIT_TRY(torvu::visit("Target", target, visitor));
  return torvu::visit("Position", position, visitor);
}

std::string PopupMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Open>) return "Open";
        if constexpr (std::is_same_v<C, Close>) return "Close";
        if constexpr (std::is_same_v<C, Content>) return fmt::format("Content({})", c.content);
        if constexpr (std::is_same_v<C, Placement>) return "Placement(" + c.placement.debug() + ")";
        return "";
      },
      value);
}

void Popup::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  const PopupMessage* msg = control_helpers::request_for<PopupMessage>(message, self);
  if (msg == nullptr) return;
  if (msg->as<PopupMessage::Open>()) {
    if (is_open) return;
    is_open = true;
    ui.send(self, WidgetMessage(WidgetMessage::Visibility{true}));
    if (restrict_picking) ui.push_picking_restriction(RestrictionEntry{self, true});
    const glm::vec2 at = popup_cpp::open_position(ui, placement, widget.actual_local_size);
    ui.send(self, WidgetMessage(WidgetMessage::DesiredPosition{ui.screen_to_root_canvas_space(at)}));
    ui.try_send_response(message);
  } else if (msg->as<PopupMessage::Close>()) {
    if (!is_open) return;
    is_open = false;
    ui.send(self, WidgetMessage(WidgetMessage::Visibility{false}));
    if (restrict_picking) ui.remove_picking_restriction(self);
    ui.try_send_response(message);
  } else if (const auto* m = msg->as<PopupMessage::Content>()) {
    if (content.is_some()) ui.send(content, WidgetMessage(WidgetMessage::Remove{}));
    content = m->content;
    if (content.is_some()) ui.send(content, WidgetMessage(WidgetMessage::LinkWith{body}));
    ui.try_send_response(message);
  } else if (const auto* m = msg->as<PopupMessage::Placement>()) {
    placement = m->placement;
    ui.try_send_response(message);
  }
}

void Popup::handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) {
  if (!is_open || stays_open) return;
  const auto* press = std::get_if<UiInputEvent::MouseInput>(&event.value);
  if (press == nullptr || press->state != ButtonState::Pressed) return;
  const Rect<f32> bounds = widget.screen_bounds();
  const glm::vec2 p = ui.cursor_position;
  const bool inside = p.x >= bounds.x() && p.x <= bounds.x() + bounds.w() && p.y >= bounds.y() &&
                      p.y <= bounds.y() + bounds.h();
  if (!inside) ui.send(self, PopupMessage(PopupMessage::Close{}));
}

VisitResult Popup::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(placement.visit("Placement", visitor));
  TORVU_VISIT_TRY(torvu::visit("StaysOpen", stays_open, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsOpen", is_open, visitor));
  TORVU_VISIT_TRY(torvu::visit("Content", content, visitor));
  TORVU_VISIT_TRY(torvu::visit("Body", body, visitor));
  TORVU_VISIT_TRY(torvu::visit("SmartPlacement", smart_placement, visitor));
  return torvu::visit("RestrictPicking", restrict_picking, visitor);
}

Handle<UiNode> PopupBuilder::build(const BuildContext& ctx) && {
  const Handle<UiNode> body = BorderBuilder(WidgetBuilder()
                                                .with_background(style_brush(ctx.style, "Global.Brush.Primary"))
                                                .with_foreground(style_brush(ctx.style, "Global.Brush.Darker"))
                                                .with_child(content_))
                                  .build(ctx);
  Popup popup(std::move(widget_builder_)
                  .with_child(body)
                  .with_visibility(false)
                  .with_draw_on_top(true)
                  .with_handle_os_events(true)
                  .build(ctx));
  popup.placement = placement_;
  popup.stays_open = stays_open_;
  popup.content = content_;
  popup.body = body;
  popup.smart_placement = smart_placement_;
  popup.restrict_picking = restrict_picking_;
  return ctx.add(std::move(popup));
}

}  // namespace torvu
