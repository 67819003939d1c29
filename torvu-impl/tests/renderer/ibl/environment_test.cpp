#include "torvu-impl/renderer/ibl/environment.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "../render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu::environment_test {
namespace {

TEST(ParallaxLog, WrittenOnlyWhenEitherSlotSwitches) {
  AmbientLightMaps none;
  AmbientLightMaps boxed;
  boxed.parallax[1] = ProbeParallaxBox{{-1, -1, -1}, {1, 1, 1}, {0, 0, 0}};
  (void)log_parallax_change(none);  // whatever an earlier pass of the process left
  EXPECT_FALSE(log_parallax_change(none));
  EXPECT_TRUE(log_parallax_change(boxed));
  EXPECT_FALSE(log_parallax_change(boxed));
  boxed.blend = 0.5f;  // the blend alone is no switch
  EXPECT_FALSE(log_parallax_change(boxed));
  EXPECT_TRUE(log_parallax_change(none));
}

Transform placed(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f),
                 glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  return TransformBuilder()
      .with_local_position(position)
      .with_local_scale(scale)
      .with_local_rotation(rotation)
      .build();
}

Resource<Texture> texture_of(TextureKind kind, std::vector<u8> bytes) {
  auto texture =
      texture_resource::from_bytes(Uuid::new_v4(), kind, TexturePixelKind::RGBA8, std::move(bytes));
  if (!texture) panic("the test texture's bytes do not make a texture");
  return *texture;
}

Resource<Texture> one_texel(u8 value) {
  return texture_of(TextureKind::rectangle(1, 1), {value, value, value, 255});
}

// Sky colours: a blue top, a brown ground and four different horizons.
constexpr std::array<std::array<u8, 3>, 6> kSky{{
    {{200, 120, 60}},
    {{60, 140, 200}},
    {{140, 190, 240}},
    {{90, 70, 50}},
    {{120, 200, 120}},
    {{220, 200, 150}},
}};

// Faces of `edge` texels in the order +X, -X, +Y, -Y, +Z, -Z, each darker towards its bottom.
std::vector<u8> face_bytes(usize face, usize edge) {
  std::vector<u8> bytes;
  for (usize y = 0; y < edge; ++y)
    for (usize x = 0; x < edge; ++x) {
      const f32 shade = 1.0f - 0.4f * static_cast<f32>(y) / static_cast<f32>(edge);
      for (u8 c : kSky[face]) bytes.push_back(static_cast<u8>(c * shade));
      bytes.push_back(255);
    }
  return bytes;
}

SkyBox make_sky() {
  SkyBox sky;
  sky.right = texture_of(TextureKind::rectangle(16, 16), face_bytes(0, 16)).untyped;
  sky.left = texture_of(TextureKind::rectangle(16, 16), face_bytes(1, 16)).untyped;
  sky.top = texture_of(TextureKind::rectangle(16, 16), face_bytes(2, 16)).untyped;
  sky.bottom = texture_of(TextureKind::rectangle(16, 16), face_bytes(3, 16)).untyped;
  sky.front = texture_of(TextureKind::rectangle(16, 16), face_bytes(4, 16)).untyped;
  sky.back = texture_of(TextureKind::rectangle(16, 16), face_bytes(5, 16)).untyped;
  if (auto built = sky.create_cubemap(); !built) panic(built.error().to_string());
  return sky;
}

constexpr u32 kWidth = 160;
constexpr u32 kHeight = 90;

// A rough ground, a polished metal ball and a rough white cube, seen from above the ground.
Scene make_ibl_scene() {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  MeshBuilder(BaseBuilder().with_name("Ground").with_local_transform(placed({0, -0.8f, 0}, {8, 0.2f, 8})))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  Material metal = Material::standard();
  metal.bind("metallicTexture", one_texel(255));
  metal.bind("roughnessTexture", one_texel(40));
  MeshBuilder(BaseBuilder().with_name("Ball").with_local_transform(placed({-0.6f, 0, 0})))
      .with_surfaces({Surface(SurfaceResource::new_embedded(make_sphere(24, 16, 0.6f, glm::mat4(1.0f))),
                              UntypedResource::new_embedded(std::make_unique<Material>(std::move(metal))))})
      .build(scene.graph);
  MeshBuilder(
      BaseBuilder().with_name("Cube").with_local_transform(placed({0.9f, -0.2f, 0.3f}, glm::vec3(0.8f))))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    placed({0, 0.9f, -3.2f}, glm::vec3(1.0f), glm::quat(glm::vec3(0.25f, 0, 0)))))
      .build(scene.graph);
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  return scene;
}

class EnvironmentTest : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    if (server == nullptr) return;
    renderer = std::make_unique<Renderer>(Renderer::create(server, {kWidth, kHeight}).value());
    screen = test::redirect_frames(*server, *renderer, kWidth, kHeight);
    QualitySettings settings;
    settings.fxaa_enabled = false;
    settings.ambient_occlusion_enabled = false;
    ASSERT_TRUE(renderer->set_quality_settings(settings).has_value());
  }
  void TearDown() override {
    renderer.reset();
    test::GlTest::TearDown();
  }

  // One frame; its draw calls.
  usize draw(Pool<Scene>& scenes, Handle<Scene> handle) {
    EXPECT_TRUE(renderer->render_frame(scenes, 0.0f, false).has_value());
    const SceneRenderData* data = renderer->scene_render_data(handle);
    return data != nullptr ? data->scene_data.statistics.geometry.draw_calls : 0;
  }

  std::unique_ptr<Renderer> renderer;
  GpuFrameBuffer screen;
};

TEST_F(EnvironmentTest, SkyLightsAndReflectsTheScene) {
  Pool<Scene> scenes;
  Scene scene = make_ibl_scene();
  scene.sky_box.get_mut() = make_sky();
  const Handle<Scene> handle = scenes.spawn(std::move(scene));
  const usize first = draw(scenes, handle);
  EXPECT_EQ(test::compare_with_golden(test::read_picture(*screen, 0, kWidth, kHeight), "sky"), "");
  // The sky is filtered once: 16 x 16 faces give 5 specular levels of 6 faces, and 6 irradiance faces.
  EXPECT_EQ(first - draw(scenes, handle), 5u * 6u + 6u);
}

TEST_F(EnvironmentTest, SkyArrivingAfterTheFirstFrameIsFiltered) {
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(make_ibl_scene());
  draw(scenes, handle);
  const test::Picture unlit = test::read_picture(*screen, 0, kWidth, kHeight);
  scenes.borrow_mut(handle).sky_box.get_mut() = make_sky();
  draw(scenes, handle);
  const test::Picture lit = test::read_picture(*screen, 0, kWidth, kHeight);
  EXPECT_NE(lit.rgba, unlit.rgba);
  // Lit exactly as a scene that had the sky from the start.
  EXPECT_EQ(test::compare_with_golden(lit, "sky"), "");
  // And the sky that goes away takes its light with it.
  scenes.borrow_mut(handle).sky_box.get_mut().reset();
  draw(scenes, handle);
  EXPECT_EQ(test::read_picture(*screen, 0, kWidth, kHeight).rgba, unlit.rgba);
}

TEST_F(EnvironmentTest, ProbeLightsTheSceneThroughItsBox) {
  Pool<Scene> scenes;
  Scene scene = make_ibl_scene();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{10, 10, 10, 255};
  std::vector<u8> cube;
  for (usize f = 0; f < 6; ++f) {
    const std::vector<u8> face = face_bytes(5 - f, 8);
    cube.insert(cube.end(), face.begin(), face.end());
  }
  // Probe 1 is the capture; probe 0 is a stand-in that no slot uses and that is never filtered.
  scene.hdri_probes = {texture_of(TextureKind::rectangle(1, 1), {0, 0, 0, 255}).untyped,
                       texture_of(TextureKind::cube(8), std::move(cube)).untyped};
  scene.hdri_probe_geometries = {std::nullopt,
                                 HdriProbeGeometry{{-3, -0.7f, -3}, {3, 2.5f, 3}, {0, 0.5f, 0}}};
  scene.active_hdri_probes = {std::optional<usize>(1), std::optional<usize>(7)};
  scene.hdri_probe_blend = -0.2f;
  const Handle<Scene> handle = scenes.spawn(std::move(scene));
  const usize first = draw(scenes, handle);
  EXPECT_EQ(test::compare_with_golden(test::read_picture(*screen, 0, kWidth, kHeight), "probe_ibl"), "");
  // Only the active probe is filtered, once: 4 levels of 8 x 8 faces and the irradiance.
  EXPECT_EQ(first - draw(scenes, handle), 4u * 6u + 6u);
  const SceneRenderData* data = renderer->scene_render_data(handle);
  ASSERT_NE(data, nullptr);
  const auto& probes = data->scene_data.convolutions.probe_convolutions;
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_FALSE(probes[0].has_value());
  ASSERT_TRUE(probes[1].has_value());
  EXPECT_EQ(probes[1]->specular.size(), 8u);
  // The view's own pair waits for a frame without active probes.
  EXPECT_TRUE(data->scene_data.convolutions.convolution_pending);
}

// The first probe's capture and a second one of a single colour, blended by `blend`.
Scene two_probe_scene(u8 second, f32 blend) {
  Scene scene = make_ibl_scene();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  std::vector<u8> sky, plain;
  for (usize f = 0; f < 6; ++f) {
    const std::vector<u8> face = face_bytes(f, 8);
    sky.insert(sky.end(), face.begin(), face.end());
    for (usize t = 0; t < 8 * 8; ++t) plain.insert(plain.end(), {second, second, second, 255});
  }
  scene.hdri_probes = {texture_of(TextureKind::cube(8), std::move(sky)).untyped,
                       texture_of(TextureKind::cube(8), std::move(plain)).untyped};
  scene.active_hdri_probes = {std::optional<usize>(0), std::optional<usize>(1)};
  scene.hdri_probe_blend = blend;
  return scene;
}

// The second probe lights the view only as far as it is blended in: not at all at 0, where the
// ambient passes read the first probe's maps alone.
TEST_F(EnvironmentTest, SecondProbeLightsOnlyAsFarAsBlendedIn) {
  const auto picture = [&](u8 second, f32 blend) {
    Pool<Scene> scenes;
    const Handle<Scene> handle = scenes.spawn(two_probe_scene(second, blend));
    draw(scenes, handle);
    draw(scenes, handle);
    return test::read_picture(*screen, 0, kWidth, kHeight).rgba;
  };
  const auto first_alone = picture(250, 0.0f);
  EXPECT_EQ(picture(5, 0.0f), first_alone);
  const auto half_bright = picture(250, 0.5f);
  const auto half_dark = picture(5, 0.5f);
  EXPECT_NE(half_bright, first_alone);
  EXPECT_NE(half_dark, first_alone);
  EXPECT_NE(half_bright, half_dark);
  // Wholly blended in, the first probe is the one that no longer shows.
  EXPECT_NE(picture(250, 1.0f), picture(5, 1.0f));
}

}  // namespace
}  // namespace torvu::environment_test
