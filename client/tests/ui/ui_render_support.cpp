/*
 * Draws a UI draw list into an offscreen target, reads the pixels back and can store them as a
 * PNG. Each render makes its own renderer and targets, so frames share nothing but the server.
 */
#include "ui/ui_render_support.hpp"

#include <cstdlib>
#include <filesystem>

#include "torvu-core/log.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client::test {

using namespace torvu;

std::vector<u8> render_ui_frame(std::shared_ptr<GraphicsServer> server, const UiDrawList& list, u32 width, u32 height) {
  auto renderer = Renderer::create(server, {width, height});
  if (!renderer) {
    Log::err(renderer.error().to_string());
    return {};
  }
  auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, width, height);
  auto depth = server->create_2d_render_target("ScreenDepth", PixelKind::D24S8, width, height);
  if (!color || !depth) return {};
  auto screen = server->create_frame_buffer(Attachment::depth_stencil(*depth), {Attachment::color(*color)});
  if (!screen) return {};
  renderer->set_back_buffer(*screen);
  (*screen)->clear(Rect<i32>(0, 0, static_cast<i32>(width), static_cast<i32>(height)), Color{0, 0, 0, 255}, 1.0f, 0);
  if (auto drawn = renderer->render_ui({&list, &list, std::nullopt, {}}); !drawn) {
    Log::err(drawn.error().to_string());
    return {};
  }
  const auto bytes = (*screen)->read_pixels(ReadTarget::color(0));
  // Widened before multiplying, so the sizes are not computed in 32 bits. At 640 x 360 a row is
  // 2560 bytes and the frame 921600; a shorter read counts as a failure.
  const usize row = usize{width} * 4;
  if (!bytes || bytes->size() < row * height) return {};
  std::vector<u8> rgba(row * height);
  // The read-back starts at the bottom row, so the rows are flipped: with height 360, output row 0
  // comes from row 359.
  for (u32 y = 0; y < height; ++y) std::copy_n(bytes->data() + usize{height - 1 - y} * row, row, rgba.data() + usize{y} * row);
  return rgba;
}

bool write_frame_png(const std::vector<u8>& rgba, u32 width, u32 height, const std::string& name) {
  // Bazel sets this variable to a folder whose files it keeps with the test's results; without it
  // the pictures go to the temporary folder.
  const char* env = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  const std::filesystem::path dir =
      env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "torvu-renderer-frames";
  std::filesystem::create_directories(dir);
  auto texture = Texture::from_bytes(TextureKind::rectangle(width, height), TexturePixelKind::RGBA8, rgba);
  return texture && texture->save_image(dir / (name + ".png")).has_value();
}

}  // namespace varlen::client::test
