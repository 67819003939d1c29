/*
 * Builds a full-screen panel and text in a given interface, drives that interface without a frame
 * loop, and reads widget state back as plain values. The builders queue work on the interface, so
 * settle belongs between a change and a read that depends on layout. The readers look the handle
 * up on each call and answer for a missing widget instead of failing.
 */
#include "net/game/loading_screen_ui.hpp"

#include "torvu-ui/border.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget.hpp"

namespace varlen::client::join_test {

MenuWidgets build_menu_widgets(torvu::UserInterface& ui, glm::vec2 screen) {
  MenuWidgets w;
  w.background =
      torvu::BorderBuilder(torvu::WidgetBuilder().with_width(screen.x).with_height(screen.y).with_background(
                               torvu::Brush::solid(torvu::Color{20, 24, 32, 255})))
          .build(torvu::BuildContext(ui));
  // The text box fills the screen, so centring within it centres on the screen; z index 10 lifts
  // it over the panel.
  w.text =
      torvu::TextBuilder(
          torvu::WidgetBuilder().with_width(screen.x).with_height(screen.y).with_z_index(10).with_foreground(
              torvu::Brush::solid(torvu::Color{255, 255, 255, 255})))
          .with_font_size(32.0f)
          .with_horizontal_text_alignment(torvu::HorizontalAlignment::Center)
          .with_vertical_text_alignment(torvu::VerticalAlignment::Center)
          .with_shadow(true)
          .build(torvu::BuildContext(ui));
  return w;
}

void settle(torvu::UserInterface& ui) {
  // What polling changes in one pass is laid out only by the next pass's update. The zero time
  // step keeps animation time still.
  for (int i = 0; i < 3; ++i) {
    ui.update(ui.screen_size, 0.0f);
    while (ui.poll_message()) {
    }
  }
}

std::string text_of(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  const auto* text = ui.try_get_of<torvu::Text>(widget);
  return text ? text->formatted_text.text_string() : std::string("<none>");
}

// False means hidden or gone; alive tells the two apart.
bool visible(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  const torvu::UiNode* node = ui.try_get(widget);
  return node != nullptr && node->widget().visibility.get();
}

bool alive(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  return ui.try_get(widget) != nullptr;
}

// Packed as width, height, x, y; a missing widget gives -1 in all four.
glm::vec4 image_rect(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget) {
  const torvu::UiNode* node = ui.try_get(widget);
  if (node == nullptr) return glm::vec4(-1.0f);
  const torvu::Widget& w = node->widget();
  return glm::vec4(w.width_value(), w.height_value(), w.desired_local_position.get());
}

}  // namespace varlen::client::join_test
