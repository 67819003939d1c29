/*
 * Checks spot light shadows at two levels. The first group feeds plain numbers to the rules for
 * map size, cascade choice, fading and the light's view, and needs no GL context. The second group
 * runs on a GL server: it creates the depth targets, draws casters straight into one cascade, and
 * finally renders whole frames through the renderer. Both drawing tests take their scene from the
 * same builder, so a change to its geometry or light can move the expected depths as well as the
 * golden picture.
 */
#include "torvu-impl/renderer/shadow/spot.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "../render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu::spot_shadow_test {
namespace {

// Each cascade has half the side of the one before, rounded down but not below one texel. For size
// 3 the sides are 3, then 1, then 1 again, because a second halving would give 0.
TEST(SpotShadowRules, CascadeSides) {
  struct Case {
    usize size;
    std::array<usize, 3> sides;
  };
  for (const Case& c : {Case{2048, {2048, 1024, 512}}, Case{3, {3, 1, 1}}, Case{1, {1, 1, 1}}}) {
    for (usize i = 0; i < 3; ++i) EXPECT_EQ(shadow_cascade_side(c.size, i), c.sides[i]) << c.size << " " << i;
  }
}

// The range matters as well as the distance: at distance 6 a light of range 5 gets cascade 1,
// while one of range 10 reaches past the observer and gets cascade 0.
TEST(SpotShadowRules, CascadeByDistanceAndFade) {
  struct Case {
    f32 distance, range;
    usize cascade;
  };
  // Shadow distance 20: near lights and lights around the observer get the largest map.
  for (const Case& c : {Case{3, 5, 0}, Case{6, 5, 1}, Case{9, 5, 2}, Case{6, 10, 0}, Case{10, 2, 2}, Case{6, 2, 1},
                        Case{3, 2, 0}, Case{1.5f, 2, 0}}) {
    EXPECT_EQ(shadow_cascade_index(c.distance, 20.0f, c.range), c.cascade) << c.distance << " " << c.range;
  }
  // The expected alphas follow a ramp that starts at the shadow distance less the fade range, but
  // not below 0, and falls to 0 over the fade range. With both distances at 0.5 and a fade range
  // of 1 the ramp starts at 0, so alpha is 0.5. A fade range of 0 makes a hard edge: 1 at exactly
  // 20, 0 at 21.
  struct Fade {
    f32 distance, shadow_distance, fade_range, alpha;
  };
  for (const Fade& f : {Fade{19, 20, 1, 1}, Fade{19.5f, 20, 1, 0.5f}, Fade{20, 20, 1, 0}, Fade{0.5f, 0.5f, 1, 0.5f},
                        Fade{20, 20, 0, 1}, Fade{21, 20, 0, 0}}) {
    EXPECT_FLOAT_EQ(shadow_alpha(f.distance, f.shadow_distance, f.fade_range), f.alpha) << f.distance;
  }
}

TEST(SpotShadowRules, LightLooksAlongMinusYWithZUp) {
  // A position away from the origin makes the checks below depend on the view's translation as
  // well as its rotation.
  const glm::vec3 p(1, 2, 3);
  struct Case {
    const char* name;
    glm::vec3 up_axis, forward_axis, looks_along, view_up;
  };
  // The axes may arrive scaled or with zero length. Scale must not change the view, and a zero
  // axis has a fallback: a missing up axis makes the light look along -Z, a missing forward axis
  // makes +Y the view's up.
  const Case cases[] = {
      {"node axes", {0, 1, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 1}},
      {"scaled axes", {0, 0, 3}, {0, 2, 0}, {0, 0, -1}, {0, 1, 0}},
      {"no Y axis", {0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {1, 0, 0}},
      {"no Z axis", {1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto light = spot_light_view(p, c.up_axis, c.forward_axis, 1.0f, 10.0f);
    ASSERT_TRUE(light.has_value());
    // View space looks along -Z, so a point 2 units ahead must land on the axis at z = -2. A scale
    // left in the view matrix would change that length.
    const glm::vec4 ahead = light->view * glm::vec4(p + 2.0f * c.looks_along, 1.0f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, -2.0f, 1e-5f);
    const glm::vec4 above = light->view * glm::vec4(p + c.view_up, 1.0f);
    EXPECT_NEAR(above.y, 1.0f, 1e-5f);
    // The far plane is the range: a point 10 m ahead maps to depth 1.
    const glm::vec4 far = light->projection * light->view * glm::vec4(p + 10.0f * c.looks_along, 1.0f);
    EXPECT_NEAR(far.z / far.w, 1.0f, 1e-4f);
  }
  // No view comes back for a range as small as 0.01, a NaN range or a cone angle of 0, so callers
  // have to test the result before using it.
  EXPECT_FALSE(spot_light_view(p, {0, 1, 0}, {0, 0, 1}, 1.0f, 0.01f).has_value());
  EXPECT_FALSE(spot_light_view(p, {0, 1, 0}, {0, 0, 1}, 1.0f, std::nanf("")).has_value());
  EXPECT_FALSE(spot_light_view(p, {0, 1, 0}, {0, 0, 1}, 0.0f, 10.0f).has_value());
}

// glm's quaternion constructor takes w first, so the default rotation (1, 0, 0, 0) is the
// identity.
Transform placed(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f), glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  return TransformBuilder().with_local_position(position).with_local_scale(scale).with_local_rotation(rotation).build();
}

constexpr u32 kWidth = 160;
constexpr u32 kHeight = 90;

// 4 x 4 texels: warm and cool squares that the light projects onto what it shines on.
Resource<Texture> checker_cookie() {
  // Ends up with 4 x 4 x 4 = 64 bytes, row by row. Texels whose x + y is even are warm and the
  // others cool, so neighbours in a row or column always differ.
  std::vector<u8> bytes;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (u8 v : (x + y) % 2 == 0 ? std::array<u8, 4>{255, 200, 120, 255} : std::array<u8, 4>{90, 140, 255, 255})
        bytes.push_back(v);
  auto texture = texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(4, 4), TexturePixelKind::RGBA8,
                                              std::move(bytes));
  if (!texture) panic("the cookie's bytes do not make a texture");
  // Sixteen-fold anisotropic filtering costs the software rasteriser seconds a frame; a 4 x 4
  // checker magnified over the ground looks the same without it.
  texture->data_ref()->anisotropy = 1.0f;
  return *texture;
}

// A slab for the ground, a cube above it and a spot light above the cube shining down; the
// camera's scene also gives the light a checker cookie.
Scene make_spot_scene(bool with_camera) {
  Scene scene = Scene::make_new();
  // With the sky box gone and a fixed ambient colour, the surroundings add only a flat tone to the
  // picture.
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{30, 30, 35, 255};
  MeshBuilder(BaseBuilder().with_name("Ground").with_local_transform(placed({0, -1, 0}, {8, 0.2f, 8})))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(placed({0, 0, 0}, glm::vec3(0.6f))))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  // The depth test repeats these values by hand: the same position, the range 8, and the full
  // angle 1.2 + 0.3 = 1.5. Change them together, or that test no longer describes this light.
  SpotLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Spot").with_local_transform(placed({0.3f, 3, 0.2f})))
                       .with_color(Color{255, 240, 220, 255})
                       .with_intensity(2.0f))
      .with_hotspot_cone_angle(1.2f)
      .with_falloff_angle_delta(0.3f)
      .with_distance(8.0f)
      .with_shadow_bias(0.0005f)
      .with_cookie_texture(with_camera ? std::optional<UntypedResource>(checker_cookie().untyped) : std::nullopt)
      .build(scene.graph);
  if (with_camera) {
    // Turning by 0.65 radians about X tips the +Z direction down by about 0.76 per unit, so from
    // height 3.5 and z = -5 it passes z = 0 at about y = -0.3, the bottom of the cube.
    CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                      placed({0, 3.5f, -5.0f}, glm::vec3(1.0f), glm::quat(glm::vec3(0.65f, 0, 0)))))
        .build(scene.graph);
  }
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  return scene;
}

class SpotShadowTest : public test::GlTest {};

TEST_F(SpotShadowTest, TargetsFollowSizeAndPrecision) {
  for (u8 precision : {u8{0}, u8{1}}) {
    auto spot = SpotShadowMapRenderer::create(*server, 64, precision);
    ASSERT_TRUE(spot.has_value());
    for (usize i = 0; i < 3; ++i) {
      EXPECT_EQ(spot->cascade_texture(i)->pixel_kind(), precision == 0 ? PixelKind::D16 : PixelKind::D32F);
      // The plain shift is enough here because 64 gives 64, 32 and 16, well above the one-texel
      // minimum.
      EXPECT_EQ(spot->cascade_texture(i)->kind(), GpuTextureKind::rectangle(64 >> i, 64 >> i));
    }
  }
}

// Attaches the texture to a temporary depth-only frame buffer and reinterprets the bytes read back
// as one 32-bit float per texel. A failed read gives an empty vector, so callers check the size
// before they index.
std::vector<f32> depth_of(GraphicsServer& server, const GpuTexture& texture) {
  auto fb = server.create_frame_buffer(Attachment::depth(texture), {}).value();
  const std::vector<u8> bytes = fb->read_pixels(ReadTarget::depth()).value_or(std::vector<u8>{});
  std::vector<f32> depth(bytes.size() / 4);
  std::memcpy(depth.data(), bytes.data(), depth.size() * 4);
  return depth;
}

TEST_F(SpotShadowTest, DrawsCastersIntoTheChosenCascadeOnly) {
  if (es()) GTEST_SKIP() << "depth read-back is a desktop GL feature";
  auto renderer = Renderer::create(server, {kWidth, kHeight}).value();
  // Precision 1 selects D32F targets; with a base size of 64, cascade 1 is 32 x 32.
  auto spot = SpotShadowMapRenderer::create(*server, 64, 1).value();
  // Cascade 0 holds an earlier light's depth, which must survive.
  auto other = server->create_frame_buffer(Attachment::depth(spot.cascade_texture(0)), {}).value();
  other->clear(Rect<i32>(0, 0, 64, 64), std::nullopt, 0.25f, std::nullopt);

  Scene scene = make_spot_scene(false);
  const glm::vec3 position(0.3f, 3, 0.2f);
  const auto light = spot_light_view(position, {0, 1, 0}, {0, 0, 1}, 1.5f, 8.0f).value();
  UniformMemoryAllocator uniforms(65536, 256);
  // The renderer only lends its caches and resources here; no frame is rendered. The last argument
  // picks cascade 1.
  auto drawn = spot.render({*server, scene.graph, BitMask::all(), 0.0f, renderer.geometry_cache(),
                            renderer.shader_cache(), renderer.texture_cache(), renderer.resources(), uniforms,
                            renderer.dynamic_surface_cache()},
                           light, position, 8.0f, 1);
  ASSERT_TRUE(drawn.has_value()) << drawn.error().to_string();
  // One draw call each for the ground and the cube.
  EXPECT_EQ(drawn->draw_calls, 2u);

  const std::vector<f32> drawn_depth = depth_of(*server, spot.cascade_texture(1));
  ASSERT_EQ(drawn_depth.size(), 32u * 32u);
  // The texel of the cube's top holds its depth, nearer than the ground at the cone's edge.
  const glm::vec4 top = light.projection * light.view * glm::vec4(0.0f, 0.3f, 0.0f, 1.0f);
  const glm::vec3 ndc = glm::vec3(top) / top.w;
  // Maps -1..1 to 0..32, so the centre of the view falls in texel 16. The cube's top at y = 0.3 is
  // half its 0.6 height.
  const usize tx = static_cast<usize>((ndc.x * 0.5f + 0.5f) * 32.0f);
  const usize ty = static_cast<usize>((ndc.y * 0.5f + 0.5f) * 32.0f);
  const f32 cube_top = drawn_depth[ty * 32 + tx];
  EXPECT_NEAR(cube_top, ndc.z * 0.5f + 0.5f, 1e-3f);
  // Row 1, column 16 lies near the edge of the map, where the light meets the ground. A depth
  // below 1 there means a surface nearer than the far plane was drawn.
  EXPECT_LT(cube_top, drawn_depth[1 * 32 + 16]);
  EXPECT_LT(drawn_depth[1 * 32 + 16], 1.0f);
  const std::vector<f32> kept = depth_of(*server, spot.cascade_texture(0));
  ASSERT_FALSE(kept.empty());
  EXPECT_FLOAT_EQ(kept[0], 0.25f);
  // Index 2048 of 4096 is the start of row 32, so a second place far from the first corner is
  // checked too.
  EXPECT_FLOAT_EQ(kept[kept.size() / 2], 0.25f);
}

TEST_F(SpotShadowTest, CubeCastsASpotShadowThroughACookie) {
  auto renderer = Renderer::create(server, {kWidth, kHeight}).value();
  GpuFrameBuffer screen = test::redirect_frames(*server, renderer, kWidth, kHeight);
  QualitySettings settings;
  settings.fxaa_enabled = false;
  settings.spot_shadow_map_size = 256;
  settings.spot_soft_shadows = false;
  settings.ambient_occlusion_enabled = false;
  settings.light_scatter_enabled = false;  // the shadow and cookie alone, without the light's glow
  ASSERT_TRUE(renderer.set_quality_settings(settings).has_value());
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(make_spot_scene(true));
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  const SceneRenderData* data = renderer.scene_render_data(handle);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->scene_data.statistics.lighting.spot_lights, 1u);
  EXPECT_EQ(data->scene_data.statistics.lighting.spot_shadow_maps, 1u);
  // Both frames go to the same screen buffer, so this picture has to be read before the next
  // render.
  const test::Picture picture = test::read_picture(*screen, 0, kWidth, kHeight);
  EXPECT_EQ(test::compare_with_golden(picture, "spot_shadow"), "");

  // Without shadows the same light is still lit, and draws no map.
  settings.spot_shadows_enabled = false;
  ASSERT_TRUE(renderer.set_quality_settings(settings).has_value());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  data = renderer.scene_render_data(handle);
  EXPECT_EQ(data->scene_data.statistics.lighting.spot_lights, 1u);
  EXPECT_EQ(data->scene_data.statistics.lighting.spot_shadow_maps, 0u);
  const test::Picture unshadowed = test::read_picture(*screen, 0, kWidth, kHeight);
  // Equal pixels would mean the shadow had no visible effect in the first frame. The unshadowed
  // picture is only written out, not compared with a golden one.
  EXPECT_NE(unshadowed.rgba, picture.rgba);
  EXPECT_EQ(test::write_picture(unshadowed, "spot_unshadowed"), "");
}

}  // namespace
}  // namespace torvu::spot_shadow_test
