/*
 * Renders a pool of scenes off-screen and hands the picture back as plain bytes, which a test can
 * compare or save as a PNG. render_scenes makes a new renderer for each call and has
 * prepare_renderer attach a frame buffer and the quality settings; it then draws the scenes, the
 * user interface over them if given, and reads the colour target back. The settings must be in
 * place before the first draw. Nothing is kept between calls, so two frames differ only through
 * the scenes and the arguments.
 */
#include "map/game/map_frame_support.hpp"

#include <cstdlib>
#include <filesystem>

#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {
// Declared by hand, without a header; the signature has to stay the same as the definition's, or
// the link fails.
torvu::QualitySettings client_quality_settings(bool fxaa);
}

namespace varlen::client::map_test {

using namespace torvu;

std::expected<std::shared_ptr<GpuFrameBufferTrait>, std::string> prepare_renderer(
    const std::shared_ptr<GraphicsServer>& server, Renderer& renderer, u32 width, u32 height,
    bool cascade_shadows, ShadowMapSizes sizes) {
  auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, width, height);
  auto depth = server->create_2d_render_target("ScreenDepth", PixelKind::D24S8, width, height);
  if (!color || !depth) return std::unexpected(std::string("no render targets"));
  auto screen = server->create_frame_buffer(Attachment::depth_stencil(*depth), {Attachment::color(*color)});
  if (!screen) return std::unexpected(screen.error().to_string());
  renderer.set_back_buffer(*screen);
  QualitySettings settings = client_quality_settings(false);
  // Client leaves the sizes as client_quality_settings gave them; Small overrides the three of
  // them.
  if (sizes == ShadowMapSizes::Small) {
    settings.cascade_shadows.size = 512;
    settings.point_shadow_map_size = 128;
    settings.spot_shadow_map_size = 256;
  }
  settings.cascade_shadows.enabled = cascade_shadows;
  if (auto set = renderer.set_quality_settings(settings); !set) return std::unexpected(set.error().to_string());
  return *screen;
}

std::vector<u8> render_scenes(std::shared_ptr<GraphicsServer> server, Pool<Scene>& scenes, u32 width,
                              u32 height, std::string& error, bool cascade_shadows, const UiDrawList* ui,
                              ShadowMapSizes sizes) {
  auto renderer = Renderer::create(server, {width, height});
  if (!renderer) {
    error = renderer.error().to_string();
    return {};
  }
  auto screen = prepare_renderer(server, *renderer, width, height, cascade_shadows, sizes);
  if (!screen) {
    error = screen.error();
    return {};
  }
  if (auto drawn = renderer->render_frame(scenes, 0.0f, false); !drawn) {
    error = drawn.error().to_string();
    return {};
  }
  // Drawn after the scenes, into the same back buffer, so that it lies on top.
  if (ui != nullptr) {
    if (auto drawn = renderer->render_ui({ui, ui, std::nullopt, {}}); !drawn) {
      error = drawn.error().to_string();
      return {};
    }
  }
  const auto bytes = (*screen)->read_pixels(ReadTarget::color(0));
  const usize row = usize{width} * 4;
  if (!bytes || bytes->size() < row * height) return {};
  std::vector<u8> rgba(row * height);
  // The pixels arrive with the bottom row first, so the rows are copied in reverse: at height 180,
  // output row 0 is input row 179.
  for (u32 y = 0; y < height; ++y)
    std::copy_n(bytes->data() + usize{height - 1 - y} * row, row, rgba.data() + usize{y} * row);
  return rgba;
}

std::string write_png(const std::vector<u8>& rgba, u32 width, u32 height, const std::string& name) {
  // Bazel sets this variable for a test run and keeps what is written there; without it the
  // picture goes to the temporary directory.
  const char* env = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  const std::filesystem::path dir =
      env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "torvu-renderer-frames";
  std::filesystem::create_directories(dir);
  auto texture = Texture::from_bytes(TextureKind::rectangle(width, height), TexturePixelKind::RGBA8, rgba);
  const auto path = dir / (name + ".png");
  return texture && texture->save_image(path) ? path.string() : std::string();
}

}  // namespace varlen::client::map_test
