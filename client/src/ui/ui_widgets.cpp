#include "client/ui/ui_widgets.hpp"

#include "torvu-texture/texture.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget.hpp"
#include "torvu-ui/widget_message.hpp"

namespace varlen::client {

void hide_widgets(torvu::UserInterface& ui, std::span<const torvu::Handle<torvu::UiNode>> widgets) {
  for (const auto widget : widgets)
    if (!widget.is_none()) ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Visibility{false}));
}

void set_widget_text(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget, std::string text) {
  ui.send(widget, torvu::TextMessage(torvu::TextMessage::Text{std::move(text)}));
}

void set_widget_visible(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget, bool visible) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Visibility{visible}));
}

void remove_widget(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Remove{}));
}

bool widget_shown(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  const torvu::UiNode* node = ui.try_get(widget);
  return node != nullptr && node->widget().is_visible();
}

torvu::Handle<torvu::UiNode> build_backdrop_image(torvu::UserInterface& ui,
                                                  torvu::Resource<torvu::Texture> texture, torvu::f32 width,
                                                  torvu::f32 height, torvu::f32 x, torvu::f32 y) {
  return torvu::ImageBuilder(
             torvu::WidgetBuilder().with_width(width).with_height(height).with_desired_local_position(
                 glm::vec2(x, y)))
      .with_texture(std::move(texture))
      .with_keep_aspect_ratio(false)
      .with_sync_with_texture_size(false)
      .build(torvu::BuildContext(ui));
}

torvu::Handle<torvu::UiNode> build_text_widget(torvu::UserInterface& ui, torvu::f32 x, torvu::f32 y,
                                               bool visible) {
  return torvu::TextBuilder(
             torvu::WidgetBuilder().with_desired_local_position(glm::vec2(x, y)).with_visibility(visible))
      .build(torvu::BuildContext(ui));
}

torvu::Handle<torvu::UiNode> build_shade_widget(torvu::UserInterface& ui, torvu::f32 x, torvu::f32 y,
                                                torvu::f32 width, torvu::f32 height, bool visible) {
  return torvu::BorderBuilder(torvu::WidgetBuilder()
                                  .with_width(width)
                                  .with_height(height)
                                  .with_desired_local_position(glm::vec2(x, y))
                                  .with_visibility(visible)
                                  .with_background(torvu::Brush::solid(torvu::Color(0, 0, 0, 170))))
      .build(torvu::BuildContext(ui));
}

}  // namespace varlen::client
