#pragma once

// The toolkit's side of the loading screen's tests, in its own unit (the toolkit's headers and the
// engine's name some types alike): the menu's text widget as the menus make it, and what a test
// reads back of widgets.
#include <string>

#include <glm/vec2.hpp>

#include "torvu-core/pool/handle.hpp"

namespace torvu {
class UserInterface;
class UiNode;
}  // namespace torvu

namespace varlen::client::join_test {

// A centred white text over the whole screen and a dark panel behind it.
struct MenuWidgets {
  torvu::Handle<torvu::UiNode> text;
  torvu::Handle<torvu::UiNode> background;
};
MenuWidgets build_menu_widgets(torvu::UserInterface& ui, glm::vec2 screen);

// Routes the queued messages and lays the interface out.
void settle(torvu::UserInterface& ui);
std::string text_of(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);
bool visible(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);
bool alive(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);
// An image widget's size and desktop position.
glm::vec4 image_rect(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);

}  // namespace varlen::client::join_test
