// One frame of a tile map drawn by the renderer on the real context: atlas tiles take their
// texels, a tile the tile set cannot resolve is hot pink.
#include <gtest/gtest.h>

#include "renderer/render_test_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::tile_map_frame_test {
namespace {

using namespace tilemap;

constexpr u32 kSize = 128;

// A 32 by 16 texel atlas: the left tile green, the right tile blue.
Resource<Texture> atlas_texture() {
  std::vector<u8> rgba;
  for (u32 y = 0; y < 16; ++y) {
    for (u32 x = 0; x < 32; ++x) {
      const std::array<u8, 4> texel =
          x < 16 ? std::array<u8, 4>{30, 200, 60, 255} : std::array<u8, 4>{20, 40, 220, 255};
      rgba.insert(rgba.end(), texel.begin(), texel.end());
    }
  }
  auto texture =
      Texture::from_bytes(TextureKind::rectangle(32, 16), TexturePixelKind::RGBA8, std::move(rgba));
  EXPECT_TRUE(texture);
  texture->set_minification_filter(TextureMinificationFilter::Nearest);
  texture->set_magnification_filter(TextureMagnificationFilter::Nearest);
  return Resource<Texture>::new_embedded(std::move(*texture));
}

Scene tile_scene() {
  Scene scene = Scene::make_new();
  scene.rendering_options.get_mut().ambient_lighting_color = Color{255, 255, 255, 255};
  Material material = Material::from_shader(standard_tile_shader().resource);
  material.bind("diffuseTexture", atlas_texture());
  TileSet set;
  TileMaterial atlas(Resource<Material>::new_embedded(std::move(material)), {16, 16});
  atlas.tiles.insert({0, -1}, TileData{});
  atlas.tiles.insert({1, -1}, TileData{});
  set.pages[{0, 0}] = TileSetPage{{0, 0, 0, -1}, TileSetPageSource::Atlas{std::move(atlas)}};
  TileMap map;
  map.tile_set.replace_and_mark(TileSetResource::new_embedded(std::move(set)));
  TileMapData& data = map.tiles.get()->data_ref().get_mut();
  data.set({0, 0}, {0, 0, 0, -1});  // green
  data.set({0, 1}, {0, 0, 1, -1});  // blue
  data.set({1, 0}, {7, 7, 0, 0});   // no such page: hot pink
  scene.graph.add_node(Node(std::move(map)));
  // Looking along +Z at the map from 5 units away.
  OrthographicProjection projection;
  projection.vertical_size = 2.0f;
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    TransformBuilder().with_local_position({0.0f, 0.0f, -5.0f}).build()))
      .with_projection(Projection::orthographic(projection))
      .build(scene.graph);
  return scene;
}

class TileMapFrameTest : public test::GlTest {};

TEST_F(TileMapFrameTest, AtlasTexelsAndAHotPinkTileAtTheirPixels) {
  auto created = Renderer::create(server, {kSize, kSize});
  ASSERT_TRUE(created.has_value()) << created.error().to_string();
  Renderer renderer = std::move(*created);
  const GpuFrameBuffer screen = test::redirect_frames(*server, renderer, kSize, kSize);
  QualitySettings settings;
  settings.fxaa_enabled = false;
  settings.ambient_occlusion_enabled = false;
  ASSERT_TRUE(renderer.set_quality_settings(settings).has_value());
  Pool<Scene> scenes;
  scenes.spawn(tile_scene());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  const test::Picture picture = test::read_picture(*screen, 0, kSize, kSize);
  EXPECT_EQ(test::write_picture(picture, "tile_map_frame"), "");

  // 32 pixels per unit, the map's origin in the middle, rows top first; this camera shows the
  // map's local +X on the right, so grid x (along local -X) grows to the left.
  const auto green = picture.at(48, 48), blue = picture.at(48, 16), pink = picture.at(16, 48);
  const auto empty = picture.at(88, 48);
  EXPECT_GT(green[1], green[0] + 80) << int(green[0]) << " " << int(green[1]) << " " << int(green[2]);
  EXPECT_GT(green[1], green[2] + 60);
  EXPECT_GT(blue[2], blue[0] + 80) << int(blue[0]) << " " << int(blue[1]) << " " << int(blue[2]);
  EXPECT_GT(pink[0], 200) << int(pink[0]) << " " << int(pink[1]) << " " << int(pink[2]);
  EXPECT_GT(pink[2], pink[1]);
  EXPECT_GT(pink[0], pink[1] + 40) << "hot pink after the frame's tone mapping";
  // Nearest texels reach the tile's edge pixels: no neighbouring atlas texel bleeds in, although
  // the texture keeps its default anisotropy.
  EXPECT_EQ(picture.at(32, 48), green);
  EXPECT_EQ(picture.at(63, 48), green);
  EXPECT_EQ(picture.at(32, 16), blue);
  EXPECT_NE(empty, green);
  EXPECT_NE(empty, pink);
}

}  // namespace
}  // namespace torvu::tile_map_frame_test
