/*
 * Checks the reach of lights and the size of their markers, first as plain numbers and then in
 * rendered frames. The frame tests share one small scene, a slab lit by a lamp with a stretched
 * node, and one render helper that builds a new renderer and scene for each call. Two calls that
 * differ in a single switch are then compared by light count or by pixels, so the other settings
 * must stay equal between them.
 */
#include "torvu-impl/renderer/volumetric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "renderer/render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

#include <glm/gtc/quaternion.hpp>

namespace torvu::volumetric_test {
namespace {

LightSource point_source(f32 radius, glm::vec3 scale) {
  LightSource s;
  s.kind.value = LightSourceKind::Point{radius, 0.0f};
  s.scale = scale;
  return s;
}

LightSource spot_source(f32 distance, f32 full_cone, glm::vec3 scale) {
  LightSource s;
  LightSourceKind::Spot spot;
  spot.distance = distance;
  spot.full_cone_angle = full_cone;
  s.kind.value = spot;
  s.scale = scale;
  return s;
}

// A light's marker covers its whole range: a node scaled up reaches, lights and marks farther.
TEST(LightVolumes, RangesAndMarkersFollowTheNodeScale) {
  const f32 nan = std::nanf("");
  // Width of a spot marker per unit of range, about 1.185. The 0.5 is half the cone angle of 1.0
  // that both spot rows use, so a row with another angle needs its own factor.
  const f32 side = std::tan(0.5f + 0.034906585f) / 0.49988979f;
  struct Case {
    const char* name;
    LightSource light;
    f32 range;
    glm::vec3 marker;
  };
  // The range is the radius or distance times the largest scale component: 2 times 3 gives 6, and
  // with a NaN the larger of 0.5 and 2 gives 4. Markers reach 5 percent past the range, as in 6 to
  // 6.3; for spots that holds along y only, while x and z follow the cone.
  const Case cases[] = {
      {"point", point_source(2.0f, glm::vec3(1.0f)), 2.0f, glm::vec3(2.1f)},
      {"point scaled along y", point_source(2.0f, {1.0f, 3.0f, 1.0f}), 6.0f, glm::vec3(6.3f)},
      {"a NaN component is ignored", point_source(2.0f, {nan, 0.5f, 2.0f}), 4.0f, glm::vec3(4.2f)},
      {"spot", spot_source(4.0f, 1.0f, glm::vec3(1.0f)), 4.0f, {4.0f * side, 4.2f, 4.0f * side}},
      {"spot scaled", spot_source(4.0f, 1.0f, glm::vec3(2.0f)), 8.0f, {8.0f * side, 8.4f, 8.0f * side}},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(light_range(c.light), c.range) << c.name;
    const glm::vec3 m = light_marker_scale(c.light);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i], c.marker[i], 1e-4f) << c.name << " axis " << i;
  }
  LightSource sun;
  sun.kind.value = LightSourceKind::Directional{};
  // A directional light has no end, so its range is the largest float and its marker is not
  // scaled.
  EXPECT_EQ(light_range(sun), std::numeric_limits<f32>::max());
  EXPECT_EQ(light_marker_scale(sun), glm::vec3(1.0f));
}

constexpr u32 kWidth = 96;
constexpr u32 kHeight = 54;

// A slab under a point light of radius 2 whose node is scaled by 3 along y: its range of 6 reaches
// the slab 4 units below, its unscaled radius would not.
Scene make_lamp_scene(bool scatter) {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{20, 20, 20, 255};
  MeshBuilder(BaseBuilder().with_local_transform(TransformBuilder()
                                                     .with_local_position(glm::vec3(0.0f, -0.1f, 0.0f))
                                                     .with_local_scale(glm::vec3(6.0f, 0.2f, 6.0f))
                                                     .build()))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  // From 3 units up, a pitch of 0.6 radians meets the slab's top about 4.4 units ahead, near z =
  // 0.4. The centre pixel therefore shows the slab almost straight below the lamp, which the tests
  // rely on when they read it.
  CameraBuilder(BaseBuilder().with_local_transform(TransformBuilder()
                                                       .with_local_position(glm::vec3(0.0f, 3.0f, -4.0f))
                                                       .with_local_rotation(glm::quat(glm::vec3(0.6f, 0.0f, 0.0f)))
                                                       .build()))
      .build(scene.graph);
  scene.graph.add_node(PointLightBuilder(BaseLightBuilder(BaseBuilder().with_local_transform(
                                                              TransformBuilder()
                                                                  .with_local_position(glm::vec3(0.0f, 4.0f, 0.0f))
                                                                  .with_local_scale(glm::vec3(1.0f, 3.0f, 1.0f))
                                                                  .build()))
                                             .with_scatter_enabled(scatter)
                                             .with_scatter_factor(glm::vec3(0.5f)))
                           .with_radius(2.0f)
                           .build_node());
  // No test here updates the scene again, so whatever the update works out from the nodes above
  // has to be in place before the scene is handed over.
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  return scene;
}

class LightVolumeTest : public test::GlTest {
 protected:
  // Holds one light count per rendered frame, but only the picture of the final frame.
  struct Frames {
    std::vector<u64> point_lights;
    test::Picture last;
  };
  // Since the renderer is new on each call, no query answers carry over from one call to the next.
  // Pass at least one frame, or the picture is read from a target nothing was drawn to.
  Frames render(bool scatter, bool occlusion_culling, int frames) {
    Frames out;
    auto renderer = Renderer::create(server, {kWidth, kHeight}).value();
    auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, kWidth, kHeight).value();
    auto screen = server->create_frame_buffer(std::nullopt, {Attachment::color(color)}).value();
    renderer.set_back_buffer(screen);
    QualitySettings q;
    q.fxaa_enabled = false;
    q.ambient_occlusion_enabled = false;
    q.point_shadows_enabled = false;
    // Stays on for every call; whether the lamp scatters is decided by its own flag in the scene.
    q.light_scatter_enabled = true;
    q.light_occlusion_culling_enabled = occlusion_culling;
    EXPECT_TRUE(renderer.set_quality_settings(q).has_value());
    Pool<Scene> scenes;
    const Handle<Scene> handle = scenes.spawn(make_lamp_scene(scatter));
    for (int i = 0; i < frames; ++i) {
      EXPECT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
      out.point_lights.push_back(renderer.scene_render_data(handle)->scene_data.statistics.lighting.point_lights);
      // Lets the frame's occlusion queries complete, so that the next frame can already act on
      // their answers.
      server->finish();
    }
    out.last = test::read_picture(*screen, 0, kWidth, kHeight);
    return out;
  }
};

// With light culling on, the lamp is queried through its marker: a marker that covers the lamp's
// range finds the lit slab and keeps the lamp on in every frame.
TEST_F(LightVolumeTest, AScaledLampStaysLitUnderOcclusionQueries) {
  // Several frames are needed, because a query's answer can only affect a frame after the one that
  // issued it.
  const Frames culled = render(false, true, 4);
  EXPECT_EQ(culled.point_lights, (std::vector<u64>{1, 1, 1, 1}));
  const Frames plain = render(false, false, 1);
  const auto centre = culled.last.at(kWidth / 2, kHeight / 2);
  const auto reference = plain.last.at(kWidth / 2, kHeight / 2);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], reference[c], 2) << c;
  // Without this floor the comparison above would also pass if the lamp were dark in both
  // pictures.
  EXPECT_GT(int(reference[0]), 60);
}

// Scattering adds light in the air around the lamp, not on the slab far from it.
TEST_F(LightVolumeTest, ScatteringBrightensTheAirAroundTheLamp) {
  const Frames clear = render(false, false, 1);
  const Frames misty = render(true, false, 1);
  EXPECT_EQ(test::write_picture(misty.last, "point_light_scatter"), "");
  usize brighter = 0;
  // Counts pixels whose red rose by more than 3: from 40, a 44 counts and a 43 does not. The
  // margin keeps small rounding differences out of the count.
  for (u32 y = 0; y < kHeight; ++y)
    for (u32 x = 0; x < kWidth; ++x) brighter += misty.last.at(x, y)[0] > clear.last.at(x, y)[0] + 3 ? 1 : 0;
  EXPECT_GT(brighter, 20u);
  // Pixel (2, 52), close to a corner, has to stay within 2 steps, so an even brightening of the
  // whole picture would fail.
  EXPECT_NEAR(misty.last.at(2, kHeight - 2)[0], clear.last.at(2, kHeight - 2)[0], 2);
}

}  // namespace
}  // namespace torvu::volumetric_test
