/*
 * Shows tests what was asked of a widget and what it holds now. Polling both routes a message and
 * takes it off the queue, so drain_requests_to and settle_ui compete for the same messages: drain
 * first when the requests matter. The lookups go through a handle that may be stale and answer
 * with an empty value instead of failing.
 */
#include "hook_ui_support.hpp"

#include <fmt/format.h>

#include "torvu-texture/texture.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget.hpp"
#include "torvu-ui/widget_message.hpp"

namespace varlen::client::app_test {

// Messages for other widgets are polled and dropped too, so a second call for another widget won't
// find them. A queued width of 64 and then a removal give {"Width(64)", "Remove"}.
std::vector<std::string> drain_requests_to(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  std::vector<std::string> out;
  while (auto message = ui.poll_message()) {
    if (!message->is_for(widget)) continue;
    if (const auto* image = message->data<torvu::ImageMessage>()) {
      out.push_back(image->as<torvu::ImageMessage::Texture>() ? "Texture" : "Other");
    } else if (const auto* w = message->data<torvu::WidgetMessage>()) {
      if (const auto* v = w->as<torvu::WidgetMessage::Width>())
        out.push_back(fmt::format("Width({})", v->value));
      else if (const auto* h = w->as<torvu::WidgetMessage::Height>())
        out.push_back(fmt::format("Height({})", h->value));
      else if (const auto* p = w->as<torvu::WidgetMessage::DesiredPosition>())
        out.push_back(fmt::format("DesiredPosition({},{})", p->value.x, p->value.y));
      else if (w->as<torvu::WidgetMessage::Remove>())
        out.push_back("Remove");
      else if (const auto* s = w->as<torvu::WidgetMessage::Visibility>())
        out.push_back(fmt::format("Visibility({})", s->value));
      else
        out.push_back("Other");
    } else {
      // Kinds not told apart still leave an entry, so an unexpected request shows up in a
      // comparison.
      out.push_back("Other");
    }
  }
  return out;
}

// Two rounds, so that messages queued by the first layout are routed and laid out by the second.
// Whatever the last update queues stays for the next poll.
void settle_ui(torvu::UserInterface& ui) {
  for (int i = 0; i < 2; ++i) {
    while (ui.poll_message()) {
    }
    // A zero step lays out at the current screen size without advancing time.
    ui.update(ui.screen_size, 0.0f);
  }
}

bool widget_alive(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  return ui.try_get(widget) != nullptr;
}

torvu::Handle<torvu::UiNode> widget_parent(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  const torvu::UiNode* node = ui.try_get(widget);
  return node != nullptr ? node->widget().parent : torvu::Handle<torvu::UiNode>();
}

// Reads the widget's own flag and doesn't walk up its parents; a widget that is gone counts as not
// visible.
bool widget_visible(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  const torvu::UiNode* node = ui.try_get(widget);
  return node != nullptr && node->widget().visibility.get();
}

std::optional<torvu::Resource<torvu::Texture>> image_texture(const torvu::UserInterface& ui,
                                                             torvu::Handle<torvu::UiNode> widget) {
  const auto* image = ui.try_get_of<torvu::Image>(widget);
  if (image == nullptr) return std::nullopt;
  return image->texture.get();
}

}  // namespace varlen::client::app_test
