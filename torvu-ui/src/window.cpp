#include "torvu-ui/window.hpp"

#include "control_helpers.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

std::string WindowMessage::debug() const {
  if (const Open* o = as<Open>()) {
    constexpr std::string_view kinds[] = {"None", "Center", "Position"};
    return fmt::format("Open {{ alignment: {}, modal: {}, focus_content: {} }}",
                       kinds[static_cast<usize>(o->alignment.kind)], o->modal, o->focus_content);
  }
  return "Close";
}

bool WindowState::handle_request(UserInterface& ui, const Widget& self, const UiMessage& message) {
  const WindowMessage* msg = control_helpers::request_for<WindowMessage>(message, self.handle);
  if (msg == nullptr) return false;
  if (const auto* open = msg->as<WindowMessage::Open>()) {
    if (!is_open) {
      is_open = true;
      ui.send(self.handle, WidgetMessage(WidgetMessage::Visibility{true}));
    }
    if (open->modal && !modal) ui.push_picking_restriction(RestrictionEntry{self.handle, true});
    modal = open->modal;
    const glm::vec2 size(std::isnan(self.width.get()) ? self.actual_local_size.x : self.width.get(),
                         std::isnan(self.height.get()) ? self.actual_local_size.y : self.height.get());
    if (open->alignment.kind == WindowAlignment::Kind::Center) {
      ui.send(self.handle, WidgetMessage(WidgetMessage::DesiredPosition{(ui.screen_size - size) * 0.5f}));
    } else if (open->alignment.kind == WindowAlignment::Kind::Position) {
      ui.send(self.handle, WidgetMessage(WidgetMessage::DesiredPosition{open->alignment.position}));
    }
    if (open->focus_content && content.is_some()) ui.send(content, WidgetMessage(WidgetMessage::Focus{}));
    ui.try_send_response(message);
  } else if (msg->as<WindowMessage::Close>()) {
    if (!is_open) return true;
    is_open = false;
    ui.send(self.handle, WidgetMessage(WidgetMessage::Visibility{false}));
    if (modal) ui.remove_picking_restriction(self.handle);
    modal = false;
    ui.try_send_response(message);
  }
  return true;
}

VisitResult WindowState::visit(Visitor& visitor) {
  TORVU_VISIT_TRY(torvu::visit("Title", title, visitor));
  TORVU_VISIT_TRY(torvu::visit("Content", content, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsOpen", is_open, visitor));
  return torvu::visit("Modal", modal, visitor);
}

void Window::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  (void)state.handle_request(ui, widget, message);
}

VisitResult Window::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return state.visit(visitor);
}

Widget WindowBuilder::build_window(const BuildContext& ctx, WindowState& state) && {
  const Handle<UiNode> caption = TextBuilder(WidgetBuilder().with_row(0).with_margin(Thickness::uniform(4.0f)))
                                     .with_text(title)
                                     .build(ctx);
  if (content.is_some()) ctx.ui().node_mut(content).widget_mut().row.replace_and_mark(1);
  WidgetBuilder grid_base = WidgetBuilder().with_child(caption);
  if (content.is_some()) std::move(grid_base).with_child(content);
  const Handle<UiNode> grid = GridBuilder(std::move(grid_base))
                                  .add_row(GridDimension::automatic())
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .build(ctx);
  const Handle<UiNode> frame = BorderBuilder(WidgetBuilder()
                                                 .with_background(style_brush(ctx.style, "Global.Brush.Primary"))
                                                 .with_foreground(style_brush(ctx.style, "Global.Brush.Darker"))
                                                 .with_child(grid))
                                   .build(ctx);
  state.title = title;
  state.content = content;
  state.is_open = is_open;
  return std::move(widget_builder).with_child(frame).with_visibility(is_open).build(ctx);
}

Handle<UiNode> WindowBuilder::build(const BuildContext& ctx) && {
  WindowState state;
  Window window(std::move(*this).build_window(ctx, state));
  window.state = std::move(state);
  return ctx.add(std::move(window));
}

}  // namespace torvu
