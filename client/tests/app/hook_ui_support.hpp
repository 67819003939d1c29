#pragma once

// The toolkit's side of the hooks' tests, in its own unit (the toolkit's headers and the engine's
// name some types alike): what the client asked of a widget, and what a widget shows.
#include <optional>
#include <string>
#include <vector>

#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class UserInterface;
class UiNode;
class Texture;
}  // namespace torvu

namespace varlen::client::app_test {

// Routes every queued message; the requests to `widget` in order, as "Texture", "Width(64)",
// "Height(64)", "DesiredPosition(368,268)", "Remove", "Visibility(false)" or "Other".
std::vector<std::string> drain_requests_to(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);
// Routes and lays out what is queued, dropping the messages.
void settle_ui(torvu::UserInterface& ui);
bool widget_alive(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);
bool widget_visible(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);
// The widget's parent; none for a widget that is gone.
torvu::Handle<torvu::UiNode> widget_parent(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);
// The texture an image widget shows.
std::optional<torvu::Resource<torvu::Texture>> image_texture(const torvu::UserInterface& ui,
                                                             torvu::Handle<torvu::UiNode> widget);

}  // namespace varlen::client::app_test
