/*
 * Draws a scene, lays a user interface's frame over it and returns the pixels read back from the
 * screen target. The scene has to come first, or it would cover the interface; a step that fails
 * ends the run with an empty result.
 */
#include "menu/game/menu_frame_support.hpp"

#include "map/game/map_frame_support.hpp"
#include "torvu-impl/renderer/renderer.hpp"

namespace varlen::client::menu_test {

using namespace torvu;

std::vector<u8> render_scene_with_ui(std::shared_ptr<GraphicsServer> server, Pool<Scene>& scenes,
                                     const UiDrawList& ui, u32 width, u32 height, std::string& error) {
  auto renderer = Renderer::create(server, {width, height});
  if (!renderer) {
    error = renderer.error().to_string();
    return {};
  }
  auto screen = map_test::prepare_renderer(server, *renderer, width, height, false);
  if (!screen) {
    error = screen.error();
    return {};
  }
  if (auto drawn = renderer->render_frame(scenes, 0.0f, false); !drawn) {
    error = drawn.error().to_string();
    return {};
  }
  if (auto drawn = renderer->render_ui({&ui, &ui, std::nullopt, {}}); !drawn) {
    error = drawn.error().to_string();
    return {};
  }
  const auto bytes = (*screen)->read_pixels(ReadTarget::color(0));
  const usize row = usize{width} * 4;
  if (!bytes || bytes->size() < row * height) return {};
  std::vector<u8> rgba(row * height);
  // The rows are read back bottom first and are turned over here: at a height of 4, output row 0
  // is copied from row 3.
  for (u32 y = 0; y < height; ++y)
    std::copy_n(bytes->data() + usize{height - 1 - y} * row, row, rgba.data() + usize{y} * row);
  return rgba;
}

}  // namespace varlen::client::menu_test
