/*
 * Puts the crosshair picture on screen as a square image widget inside a screen-sized canvas. A
 * build draws the look into a fresh texture and records its side as the capacity; a rebuild swaps
 * the image under the same canvas, and a refresh redraws the pixels of the existing image. All of
 * them first turn the config and runtime into live values, then draw from those. The widget set
 * must keep its texture, capacity and image in step, because a refresh writes into the texture's
 * bytes on the strength of the recorded capacity.
 */
#include "client/hud/crosshair_widgets.hpp"

#include <cmath>

#include "client/hud/crosshair_picture.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget.hpp"
#include "torvu-ui/widget_message.hpp"

namespace varlen::client::crosshair {

namespace crosshair_widgets_cpp {

// Rounding puts the image's corner on a whole pixel when the screen has an odd size: a centre of
// 683.5 with a side of 32 gives 667.5, which becomes 668.
glm::vec2 top_left(f32 centre_x, f32 centre_y, u32 side) {
  const f32 half = 0.5f * static_cast<f32>(side);
  return glm::vec2(std::round(centre_x - half), std::round(centre_y - half));
}

// The look drawn at its own side (under the screen's cap) into a new texture, and the image
// that shows it centred on (centre_x, centre_y).
CrosshairWidgets build_image(torvu::UserInterface& ui, const CrosshairConfig& config, const CrosshairRuntime& runtime,
                             f32 centre_x, f32 centre_y, f32 width, f32 height) {
  // The spread ring's radius is capped at half the screen's diagonal, about 1101 for 1920 × 1080.
  const LiveValues live = live_values(config, runtime, ring_radius_cap(width, height));
  Picture picture = rasterize(config, live.ring, std::nullopt, live.pulse, live.centre_alpha, side_cap(width, height));
  const u32 side = picture.side;
  torvu::Resource<torvu::Texture> texture = make_texture(std::move(picture.pixels), side);
  const auto s = static_cast<f32>(side);
  const auto image = torvu::ImageBuilder(torvu::WidgetBuilder()
                                             .with_width(s)
                                             .with_height(s)
                                             .with_hit_test_visibility(false)
                                             .with_desired_local_position(top_left(centre_x, centre_y, side)))
                         .with_texture(texture)
                         .with_keep_aspect_ratio(false)
                         .with_sync_with_texture_size(false)
                         .build(torvu::BuildContext(ui));
  // The root stays empty here: `build` fills it with a new canvas, `rebuild_in_place` with the
  // kept one.
  return CrosshairWidgets{{}, image, std::move(texture), side};
}

}  // namespace crosshair_widgets_cpp

CrosshairWidgets build(torvu::UserInterface& ui, const CrosshairConfig& config, const CrosshairRuntime& runtime,
                       bool visible, f32 centre_x, f32 centre_y, f32 width, f32 height) {
  CrosshairWidgets widgets =
      crosshair_widgets_cpp::build_image(ui, config, runtime, centre_x, centre_y, width, height);
  // Visibility is set on the canvas and not on the image, so a replaced image needs no flag of its
  // own.
  widgets.root = torvu::CanvasBuilder(torvu::WidgetBuilder()
                                          .with_width(width)
                                          .with_height(height)
                                          .with_visibility(visible)
                                          .with_hit_test_visibility(false)
                                          .with_child(widgets.image))
                     .build(torvu::BuildContext(ui));
  return widgets;
}

bool rebuild_in_place(torvu::UserInterface& ui, CrosshairWidgets& widgets, const CrosshairConfig& config,
                      const CrosshairRuntime& runtime, bool visible, f32 centre_x, f32 centre_y, f32 width,
                      f32 height) {
  // Nothing has been touched when this returns false, so the caller can still remove the old
  // handles and call `build`.
  if (widgets.root.is_none() || ui.try_get(widgets.root) == nullptr) return false;
  // Saved first, since assigning the result of `build_image` overwrites the whole set, root
  // included.
  const torvu::Handle<torvu::UiNode> root = widgets.root;
  if (!widgets.image.is_none()) ui.send(widgets.image, torvu::WidgetMessage(torvu::WidgetMessage::Remove{}));
  widgets = crosshair_widgets_cpp::build_image(ui, config, runtime, centre_x, centre_y, width, height);
  widgets.root = root;
  (void)torvu::BuildContext(ui).link(widgets.image, root);
  ui.send(root, torvu::WidgetMessage(torvu::WidgetMessage::Visibility{visible}));
  return true;
}

// Size and position have to change together with the texture to keep the centre still: on a 1920
// wide screen, growing from 32 to 48 moves the left edge from 944 to 936.
void show_grown_texture(torvu::UserInterface& ui, torvu::Handle<torvu::UiNode> image,
                        torvu::Resource<torvu::Texture> texture, u32 side, f32 width, f32 height) {
  const auto s = static_cast<f32>(side);
  ui.send(image, torvu::ImageMessage(torvu::ImageMessage::Texture{std::move(texture)}));
  ui.send(image, torvu::WidgetMessage(torvu::WidgetMessage::Width{s}));
  ui.send(image, torvu::WidgetMessage(torvu::WidgetMessage::Height{s}));
  ui.send(image, torvu::WidgetMessage(torvu::WidgetMessage::DesiredPosition{
                     crosshair_widgets_cpp::top_left(0.5f * width, 0.5f * height, side)}));
}

void refresh(torvu::UserInterface& ui, CrosshairWidgets& widgets, const CrosshairConfig& config,
             const CrosshairRuntime& runtime, f32 width, f32 height) {
  const LiveValues live = live_values(config, runtime, ring_radius_cap(width, height));
  const u32 side = image_side(config, live.ring, live.pulse, side_cap(width, height));
  // The capacity grows but does not shrink here: a look needing 32 in a texture of 48 is drawn at
  // 48, around pixel 24, so the widget keeps its size and place.
  if (side > widgets.capacity || !widgets.texture) {
    Picture picture = rasterize(config, live.ring, side, live.pulse, live.centre_alpha);
    torvu::Resource<torvu::Texture> texture = make_texture(std::move(picture.pixels), side);
    // The set keeps a handle to the same texture the image shows, which lets later refreshes draw
    // into it.
    widgets.texture = texture;
    widgets.capacity = side;
    show_grown_texture(ui, widgets.image, std::move(texture), side, width, height);
    return;
  }
  // Drawn straight into the texture's bytes: no new texture, no copy.
  auto guard = widgets.texture->untyped.lock();
  auto* ok = guard->state.as_ok();
  // The type is checked before the cast below, which does no check itself.
  if (ok == nullptr || ok->data.get().type_uuid() != torvu::Texture::kTypeUuid)
    torvu::panic("crosshair texture is an embedded RGBA8 buffer, always loaded");
  auto& texture = static_cast<torvu::Texture&>(ok->data.get());
  std::vector<u8>& bytes = texture.modify_bytes();
  if (bytes.size() != usize{widgets.capacity} * widgets.capacity * 4)
    torvu::panic("crosshair texture is an embedded RGBA8 buffer, always loaded");
  // Drawn at the capacity and not at `side`, because the buffer's rows are that long; the whole
  // square is rewritten, so no pixels of the previous look remain.
  rasterize_into(bytes, widgets.capacity, config, live.ring, live.pulse, live.centre_alpha);
}

}  // namespace varlen::client::crosshair
