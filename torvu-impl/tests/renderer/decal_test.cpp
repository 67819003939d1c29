/*
 * Draws one decal on a white slab and checks the result at two stages of the renderer.
 * make_decal_scene builds a whole scene around the decal, and the fixture draws a frame of it. The
 * first test reads the G-buffer's diffuse target, which lighting has not touched, so plain
 * arithmetic predicts a pixel. The second reads the finished frame from `screen` and compares it
 * with a golden picture. make_renderer is what sets `screen`, so each test calls it before
 * drawing.
 */
#include "torvu-impl/renderer/decal.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/quaternion.hpp>

#include "renderer/render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu::decal_test {
namespace {

// The renderer, the redirected frame, the scene update and the pictures read back share this size,
// so pixel (80, 45) is the middle of each.
constexpr u32 kWidth = 160;
constexpr u32 kHeight = 90;

// glm takes w first here, so the default rotation is the identity.
Transform decal_placed(glm::vec3 position, glm::vec3 scale, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  return TransformBuilder().with_local_position(position).with_local_scale(scale).with_local_rotation(rotation).build();
}

// A flat slab seen from above at 45 degrees, lit from above, with one decal on its top face that
// `adjust` may change.
Scene make_decal_scene(const std::function<void(Scene&, Handle<Node> decal, Handle<Node> camera)>& adjust,
                       DecalBuilder decal) {
  Scene scene = Scene::make_new();
  // With no sky and a fixed ambient colour, the light in the frame comes from the constants here
  // and the one sun.
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{90, 90, 90, 255};
  // The slab is 0.2 high and centred at y = -0.1, which puts its top face at y = 0, through the
  // middle of a decal box at the origin.
  MeshBuilder(BaseBuilder().with_name("Slab").with_local_transform(
                  decal_placed(glm::vec3(0.0f, -0.1f, 0.0f), glm::vec3(4.0f, 0.2f, 4.0f))))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  // From (0, 2, -2), turned down by pi / 4, the view axis runs through the origin, so the middle
  // pixel shows the centre of a decal placed there.
  const Handle<Node> camera =
      CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                        decal_placed(glm::vec3(0.0f, 2.0f, -2.0f), glm::vec3(1.0f), glm::quat(glm::vec3(0.785398f, 0, 0)))))
          .build(scene.graph);
  scene.graph.add_node(DirectionalLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Sun").with_local_transform(
                                                   decal_placed(glm::vec3(0.0f, 5.0f, 0.0f), glm::vec3(1.0f),
                                                                glm::quat(glm::vec3(-0.3f, 0.0f, 0.2f))))))
                           .build_node());
  const Handle<Node> handle = std::move(decal).build(scene.graph);
  // `adjust` needs both handles, so it runs after the builds; it runs before the update so that
  // the update already sees the changed flags and masks.
  adjust(scene, handle, camera);
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  return scene;
}

DecalBuilder decal_at(glm::vec3 scale, Color color, u8 layer = 0) {
  return DecalBuilder(BaseBuilder().with_name("Decal").with_local_transform(decal_placed(glm::vec3(0.0f), scale)))
      .with_color(color)
      .with_layer(layer);
}

class DecalTest : public test::GlTest {
 protected:
  GpuFrameBuffer screen;
  Renderer make_renderer() {
    auto renderer = Renderer::create(server, {kWidth, kHeight});
    // The ASSERT macros return without a value, so a method with a result has to use EXPECT.
    EXPECT_TRUE(renderer.has_value()) << (renderer ? "" : renderer.error().to_string());
    screen = test::redirect_frames(*server, *renderer, kWidth, kHeight);
    // Anti-aliasing, shadows and ambient occlusion would change pixels of the finished frame for
    // reasons that have nothing to do with the decal.
    QualitySettings q;
    q.fxaa_enabled = false;
    q.cascade_shadows.enabled = false;
    q.ambient_occlusion_enabled = false;
    EXPECT_TRUE(renderer->set_quality_settings(q).has_value());
    return std::move(*renderer);
  }
  // The G-buffer's diffuse target after one frame of `scene`, top row first.
  test::Picture diffuse_after_frame(Renderer& renderer, Scene scene, RenderPassStatistics* stats = nullptr) {
    Pool<Scene> scenes;
    const Handle<Scene> handle = scenes.spawn(std::move(scene));
    EXPECT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
    SceneRenderData* data = renderer.scene_render_data(handle);
    // An empty picture means that the renderer has no data for the scene; the caller asserts on it
    // before it reads a pixel.
    if (data == nullptr) return {};
    if (stats != nullptr) *stats = data->scene_data.statistics.geometry;
    auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(data->scene_data.gbuffer.diffuse_texture())})
                  .value();
    return test::read_picture(*fb, 0, kWidth, kHeight);
  }
};

// Which decals reach the G-buffer, and how often they blend into it: a decal of alpha a over
// white leaves 255 * (1 - a) in green and blue once, 255 * (1 - a)^2 if it were blended twice.
TEST_F(DecalTest, DecalsBlendOnceAndOnlyWhenSeen) {
  Renderer renderer = make_renderer();
  // Alpha 128 over white leaves 255 * 127 / 255 = 127 in green and blue after one blend and about
  // 63 after two, so a tolerance of 2 tells them apart. Red is 255 in both decal and slab and
  // cannot show a blend.
  const Color half_red{255, 0, 0, 128};
  using Adjust = std::function<void(Scene&, Handle<Node>, Handle<Node>)>;
  const Adjust none = [](Scene&, Handle<Node>, Handle<Node>) {};
  struct Case {
    const char* name;
    Adjust adjust;
    f32 scale;
    Color color;
    u8 layer;
    bool painted;
  };
  // A box of scale 12 reaches 6 units each way from the origin and so holds the camera at (0, 2,
  // -2); the decal has to show from inside its volume too.
  const Case cases[] = {
      {"visible decal", none, 1.0f, half_red, 0, true},
      {"camera inside the box", none, 12.0f, half_red, 0, true},
      {"hidden", [](Scene& s, Handle<Node> d, Handle<Node>) { s.graph[d].base_mut().set_visibility(false); }, 1.0f,
       half_red, 0, false},
      {"disabled", [](Scene& s, Handle<Node> d, Handle<Node>) { s.graph[d].base_mut().set_enabled(false); }, 1.0f,
       half_red, 0, false},
      {"outside the camera's render mask",
       [](Scene& s, Handle<Node> d, Handle<Node> c) {
         // Masks 2 and 1 share no bit, so this camera has to leave the decal out.
         s.graph[d].base_mut().set_render_mask(BitMask{2});
         s.graph[c].base_mut().set_render_mask(BitMask{1});
       },
       1.0f, half_red, 0, false},
      {"another layer", none, 1.0f, half_red, 3, false},
      {"alpha 0", none, 1.0f, Color{255, 0, 0, 0}, 0, false},
  };
  for (const Case& c : cases) {
    RenderPassStatistics stats;
    const test::Picture picture = diffuse_after_frame(
        renderer, make_decal_scene(c.adjust, decal_at(glm::vec3(c.scale), c.color, c.layer)), &stats);
    ASSERT_FALSE(picture.rgba.empty()) << c.name;
    const auto centre = picture.at(kWidth / 2, kHeight / 2);
    EXPECT_EQ(centre[0], 255) << c.name;
    if (c.painted) {
      EXPECT_NEAR(centre[1], 127, 2) << c.name;
      EXPECT_NEAR(centre[2], 127, 2) << c.name;
      // Outside the unit box the slab keeps its own colour.
      if (std::string_view(c.name) == "visible decal") {
        // Only the unit box leaves bare slab beside it: the box of scale 12 is wider than the
        // slab, which is 4 across.
        EXPECT_EQ(picture.at(kWidth / 2 - 25, kHeight / 2)[1], 255) << c.name;
      }
    } else {
      EXPECT_EQ(centre[1], 255) << c.name;
      EXPECT_EQ(centre[2], 255) << c.name;
    }
  }
}

Resource<Texture> checker_texture() {
  std::vector<u8> texels;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Texel (0, 0) is dark and its direct neighbours are bright. The channels of each colour
      // differ, so a swapped channel order would show as well.
      const bool dark = (x + y) % 2 == 0;
      for (u8 v : {u8(dark ? 30 : 250), u8(dark ? 60 : 200), u8(dark ? 160 : 40), u8(255)}) texels.push_back(v);
    }
  }
  auto texture = texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(4, 4), TexturePixelKind::RGBA8,
                                              std::move(texels));
  return *texture;
}

// A checker decal, turned and stretched, on a lit slab: the frame as a person sees it.
TEST_F(DecalTest, TexturedDecalOnALitSlab) {
  Renderer renderer = make_renderer();
  const Resource<Texture> checker = checker_texture();
  // A different scale on each axis and a turn of 0.5 radians about y make swapped axes visible.
  // Alpha 230 lets about a tenth of the slab's colour through.
  Scene scene = make_decal_scene(
      [](Scene&, Handle<Node>, Handle<Node>) {},
      DecalBuilder(BaseBuilder().with_name("Decal").with_local_transform(decal_placed(
                       glm::vec3(0.2f, 0.0f, 0.3f), glm::vec3(1.6f, 0.5f, 1.0f), glm::quat(glm::vec3(0.0f, 0.5f, 0.0f)))))
          .with_diffuse_texture(checker.untyped)
          .with_color(Color{255, 255, 255, 230}));
  Pool<Scene> scenes;
  scenes.spawn(std::move(scene));
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  // Read from the finished frame, not the G-buffer, so the sun and the ambient light count here.
  const test::Picture picture = test::read_picture(*screen, 0, kWidth, kHeight);
  EXPECT_EQ(test::compare_with_golden(picture, "decal"), "");
}

}  // namespace
}  // namespace torvu::decal_test
