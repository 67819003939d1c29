/*
 * Shows a movable part of its children by arranging them at the negated scroll offset. Scroll
 * messages store a new offset and invalidate the arrangement, which then shifts the children.
 * Requests to reveal a node or go to the end are worked out here and sent back to the panel as
 * plain scroll messages, so an owner watching those messages can keep its scroll bars in step.
 */
#include "torvu-ui/scroll_panel.hpp"

#include <limits>

#include <fmt/format.h>

#include "control_helpers.hpp"
#include "ui_text.hpp"

namespace torvu {

std::string ScrollPanelMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, VerticalScroll>) return "VerticalScroll(" + ui_text::float_text(c.value) + ")";
        if constexpr (std::is_same_v<C, HorizontalScroll>) return "HorizontalScroll(" + ui_text::float_text(c.value) + ")";
        if constexpr (std::is_same_v<C, BringIntoView>) return fmt::format("BringIntoView({})", c.handle);
        if constexpr (std::is_same_v<C, ScrollToEnd>) return "ScrollToEnd";
        return "";
      },
      value);
}

// The children overlap rather than stack, so each axis takes the largest desired size: 100 x 300
// and 200 x 50 give 200 x 300. Without children the result is zero. It relies on the children
// having been measured.
glm::vec2 ScrollPanel::content_size(const UserInterface& ui) const {
  glm::vec2 size(0.0f);
  for (const Handle<UiNode> child : widget.children) {
    const glm::vec2 desired = ui.node(child).widget().desired_size;
    size.x = control_helpers::max_keep(size.x, desired.x);
    size.y = control_helpers::max_keep(size.y, desired.y);
  }
  return size;
}

glm::vec2 ScrollPanel::measure_override(const UserInterface& ui, glm::vec2 available) const {
  constexpr f32 kUnlimited = std::numeric_limits<f32>::infinity();
  // An axis that can scroll offers unlimited room, so that children report their full length
  // instead of fitting themselves into the visible part.
  const glm::vec2 offered(horizontal_scroll_allowed ? kUnlimited : available.x,
                          vertical_scroll_allowed ? kUnlimited : available.y);
  for (const Handle<UiNode> child : widget.children) ui.measure_node(child, offered);
  return content_size(ui);
}

glm::vec2 ScrollPanel::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  const glm::vec2 content = content_size(ui);
  glm::vec2 size = final_size;
  // On a scrolling axis children get at least the panel's size and otherwise their full content:
  // content of 500 in a panel of 200 is arranged at 500, content of 50 at 200.
  if (horizontal_scroll_allowed) size.x = control_helpers::max_keep(final_size.x, content.x);
  if (vertical_scroll_allowed) size.y = control_helpers::max_keep(final_size.y, content.y);
  // A scroll of 30 down puts the children at y = -30, so their first 30 units lie above the panel.
  const Rect<f32> rect(-scroll, size);
  for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, rect);
  return final_size;
}

void ScrollPanel::draw(DrawingContext& ctx) const {
  // Invisible: it only makes the empty parts of the panel hit-testable.
  ctx.push_rect_filled(Rect<f32>(glm::vec2(0.0f), widget.actual_local_size));
  ctx.commit(widget.clip_bounds, Brush::solid(Color(0, 0, 0, 0)), CommandTexture::none(), widget.material_resource(),
             std::nullopt);
}

void ScrollPanel::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (message.destination() != self) return;
  const ScrollPanelMessage* msg = message.data<ScrollPanelMessage>();
  if (msg == nullptr) return;
  using M = ScrollPanelMessage;
  if (const auto* m = msg->as<M::VerticalScroll>()) {
    // Stored as sent, without a clamp. The targets computed further down are already bounded.
    scroll.y = m->value;
    widget.invalidate_arrange();
  } else if (const auto* m = msg->as<M::HorizontalScroll>()) {
    scroll.x = m->value;
    widget.invalidate_arrange();
  } else if (const auto* m = msg->as<M::BringIntoView>()) {
    if (m->handle.is_none()) return;
    // The descendant's position in the content, summed up its parent chain to this panel.
    glm::vec2 position(0.0f);
    Handle<UiNode> h = m->handle;
    // The walk gives up on an invalid handle or when it reaches a root, which means the node is
    // not inside this panel. The step limit ends it if the parent links form a loop.
    for (usize steps = 0; h != self; ++steps) {
      const UiNode* node = ui.try_get(h);
      if (node == nullptr || steps > ui.nodes().record_count()) return;
      position += node->widget().actual_local_position;
      h = node->widget().parent;
      if (h.is_none()) return;
    }
    const glm::vec2 content = content_size(ui);
    const glm::vec2 size = widget.actual_local_size;
    // The summed position already includes the negative scroll, so adding the scroll back gives
    // the place within the content. With a scroll of 100 and a position of 350 that is 450;
    // content of 1000 in a panel of 200 limits the target to 800.
    const auto target = [&](int axis) {
      return std::min(std::max(content[axis] - size[axis], 0.0f), std::max(position[axis] + scroll[axis], 0.0f));
    };
    // A node whose start lies inside the visible part, edges included, causes no scrolling on that
    // axis.
    if (vertical_scroll_allowed && (position.y < 0.0f || position.y > size.y)) ui.send(self, M(M::VerticalScroll{target(1)}));
    if (horizontal_scroll_allowed && (position.x < 0.0f || position.x > size.x)) {
      ui.send(self, M(M::HorizontalScroll{target(0)}));
    }
  } else if (msg->as<M::ScrollToEnd>()) {
    // Content smaller than the panel would give a negative offset, so the end is then zero.
    const glm::vec2 end = glm::max(content_size(ui) - widget.actual_local_size, glm::vec2(0.0f));
    if (vertical_scroll_allowed) ui.send(self, M(M::VerticalScroll{end.y}));
    if (horizontal_scroll_allowed) ui.send(self, M(M::HorizontalScroll{end.x}));
  }
}

VisitResult ScrollPanel::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Scroll", scroll, visitor));
  TORVU_VISIT_TRY(torvu::visit("VerticalScrollAllowed", vertical_scroll_allowed, visitor));
  return torvu::visit("HorizontalScrollAllowed", horizontal_scroll_allowed, visitor);
}

WidgetConstructor ScrollPanel::constructor() {
  return WidgetConstructor::of<ScrollPanel>()
      .with_variant("Scroll Panel",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ScrollPanelBuilder(WidgetBuilder().with_name("Scroll Panel")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

Handle<UiNode> ScrollPanelBuilder::build(const BuildContext& ctx) && {
  ScrollPanel panel(std::move(widget_builder_).build(ctx));
  panel.scroll = scroll_;
  panel.vertical_scroll_allowed = vertical_;
  panel.horizontal_scroll_allowed = horizontal_;
  return ctx.add(std::move(panel));
}

TORVU_INSTANTIATE_WIDGET(ScrollPanel)

}  // namespace torvu
