#include "client/ui/ui_widgets.hpp"

#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"

namespace varlen::client {

void hide_widgets(torvu::UserInterface& ui, std::span<const torvu::Handle<torvu::UiNode>> widgets) {
  for (const auto widget : widgets)
    if (!widget.is_none()) ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Visibility{false}));
}

}  // namespace varlen::client
