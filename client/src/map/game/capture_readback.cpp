/*
 * Fetches a scene's LDR colour attachment from the renderer as RGBA bytes and turns it upright.
 * Each precondition is checked in turn, and a failed one comes back as message text rather than a
 * panic, leaving the caller to decide.
 */
#include "map/game/capture_readback.hpp"

#include <cstring>

#include <fmt/format.h>

#include "torvu-graphics/framebuffer.hpp"
#include "torvu-graphics/gpu_texture.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/renderer/render_data_container.hpp"
#include "torvu-impl/renderer/renderer.hpp"

namespace varlen::client::capture_readback {

std::expected<Frame, std::string> read_ldr_frame(torvu::InitializedGraphicsContext& graphics,
                                                 torvu::Handle<torvu::Scene> scene) {
  // A missing renderer and a scene without render data both end in the same error below.
  torvu::Renderer* renderer = graphics.renderer ? graphics.renderer->scene_renderer.get() : nullptr;
  torvu::SceneRenderData* data = renderer ? renderer->scene_render_data(scene) : nullptr;
  if (data == nullptr)
    return std::unexpected(fmt::format(
        "FATAL: --capture-ibl found no render data for scene {} — the scene must have been rendered at least once "
        "before capture",
        scene.debug()));
  torvu::GpuFrameBufferTrait& frame_buffer = *data->scene_data.ldr_scene_framebuffer;
  const torvu::GpuTextureKind kind = frame_buffer.color_attachments().at(0).texture->kind();
  const auto* rectangle = kind.as_rectangle();
  if (rectangle == nullptr) {
    // Reached only for non-rectangular textures, so whatever is neither Line nor Cube is named
    // Volume.
    const char* name = std::holds_alternative<torvu::GpuTextureKind::Line>(kind.value)   ? "Line"
                       : std::holds_alternative<torvu::GpuTextureKind::Cube>(kind.value) ? "Cube"
                                                                                          : "Volume";
    return std::unexpected(fmt::format("FATAL: --capture-ibl expected a rectangular LDR frame texture, got {}", name));
  }
  const game::u32 width = static_cast<game::u32>(rectangle->width), height = static_cast<game::u32>(rectangle->height);
  std::optional<std::vector<game::u8>> pixels = frame_buffer.read_pixels(torvu::ReadTarget::color(0));
  if (!pixels) return std::unexpected(std::string("FATAL: --capture-ibl could not read the LDR scene framebuffer"));
  // Four bytes per pixel: 1920x1080 must give 8294400. The check also guards the row copies below,
  // which would read past the end of a shorter buffer.
  const game::usize expected = static_cast<game::usize>(width) * height * 4;
  if (pixels->size() != expected)
    return std::unexpected(fmt::format("FATAL: --capture-ibl readback gave {} bytes, expected {} for {}x{} RGBA8",
                                       pixels->size(), expected, width, height));
  Frame frame{width, height, std::vector<game::u8>(expected)};
  const game::usize row = static_cast<game::usize>(width) * 4;
  // The readback has its bottom row first while Frame stores the top row first, so rows are copied
  // in reverse: with height 1080, output row 0 comes from row 1079. The order within a row is
  // kept.
  for (game::u32 y = 0; y < height; ++y)
    std::memcpy(frame.rgba.data() + row * y, pixels->data() + row * (height - 1 - y), row);
  return frame;
}

}  // namespace varlen::client::capture_readback
