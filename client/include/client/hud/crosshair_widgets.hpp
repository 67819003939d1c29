#pragma once

// The crosshair's widgets: a full-screen canvas holding the picture's image, centred, and the
// requests that show a grown picture in that image.
#include "client/config/crosshair_config.hpp"
#include "client/hud/crosshair.hpp"

namespace torvu {
class UserInterface;
}

namespace varlen::client::crosshair {

// Draws the look sized by itself (under the screen's cap), makes its texture and builds the
// canvas (`width` x `height`, shown only when `visible`) with the image centred on (centre_x,
// centre_y).
CrosshairWidgets build(torvu::UserInterface& ui, const CrosshairConfig& config, const CrosshairRuntime& runtime,
                       bool visible, f32 centre_x, f32 centre_y, f32 width, f32 height);

// The look of another configuration in the canvas of `widgets`, which keeps its place among
// the interface's widgets (and so its drawing order): the old image goes, a new one with a new
// texture takes its place, and the canvas is shown when `visible`. False, with nothing changed,
// when `widgets` has no live canvas.
bool rebuild_in_place(torvu::UserInterface& ui, CrosshairWidgets& widgets, const CrosshairConfig& config,
                      const CrosshairRuntime& runtime, bool visible, f32 centre_x, f32 centre_y, f32 width,
                      f32 height);

// The picture again for the runtime's new state on a `width` x `height` screen: drawn into the
// existing texture's bytes (counted as one modification) while its side fits `capacity`,
// otherwise into a new texture that the image shows at the new side, re-centred.
void refresh(torvu::UserInterface& ui, CrosshairWidgets& widgets, const CrosshairConfig& config,
             const CrosshairRuntime& runtime, f32 width, f32 height);

// The image shows `texture` at `side` × `side`, centred on a screen of `width` x `height`: the
// texture, the width, the height and the desired position, in this order.
void show_grown_texture(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> image,
                        torvu::Resource<torvu::Texture> texture, u32 side, f32 width, f32 height);

}  // namespace varlen::client::crosshair
