#pragma once

// Widget requests made on the toolkit's side, for code that sees the engine's side only.
#include <span>
#include <string>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/types.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class UserInterface;
class UiNode;
class Texture;
}  // namespace torvu

namespace varlen::client {

// Asks `ui` to hide each widget that is not the empty handle.
void hide_widgets(torvu::UserInterface& ui, std::span<const torvu::Handle<torvu::UiNode>> widgets);

// Queue a text, a visibility or a removal for one widget.
void set_widget_text(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget, std::string text);
void set_widget_visible(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget, bool visible);
void remove_widget(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);

// Whether a live widget's own visibility flag is set, as the UI last processed it; false for a
// handle that names none.
bool widget_shown(const torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> widget);

// An image of `width` x `height` at (x, y) on the desktop showing the texture as it is scaled,
// neither keeping the texture's aspect nor following its size.
torvu::Handle<torvu::UiNode> build_backdrop_image(torvu::UserInterface& ui,
                                                  torvu::Resource<torvu::Texture> texture, torvu::f32 width,
                                                  torvu::f32 height, torvu::f32 x, torvu::f32 y);

// A text at (x, y) on the desktop, and a dark rectangle of `width` x `height` there (a backdrop
// for texts); both shown or hidden from the start.
torvu::Handle<torvu::UiNode> build_text_widget(torvu::UserInterface& ui, torvu::f32 x, torvu::f32 y,
                                               bool visible);
torvu::Handle<torvu::UiNode> build_shade_widget(torvu::UserInterface& ui, torvu::f32 x, torvu::f32 y,
                                                torvu::f32 width, torvu::f32 height, bool visible);

}  // namespace varlen::client
