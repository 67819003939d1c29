/*
 * Checks how observers are derived from cameras and reflection probes, and how the renderer draws
 * through them. The plain tests build a scene, update it and inspect the matrices of the resulting
 * observers without a GPU. The fixture tests render whole frames on a real context and read pixels
 * back: one compares a half-frame viewport with a frame of that size, the others follow a probe's
 * capture into the light on a cube. The scene builders update the scene before they return it, so
 * callers can render it at once. A later change to a node needs another update before the next
 * frame.
 */
#include "torvu-impl/renderer/observer.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "renderer/render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu::observer_test {
namespace {

// A cube lit by a point light, seen by one camera drawing into `viewport` of the frame.
Scene make_viewport_scene(Rect<f32> viewport, glm::vec2 frame_size) {
  // The sky is removed and replaced by a flat ambient colour, so the cube's light comes from that
  // colour and the one lamp and does not depend on a background.
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{50, 50, 60, 255};
  MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(
                  TransformBuilder().with_local_rotation(glm::quat(glm::vec3(0.5f, 0.7f, 0.0f))).build()))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  // The viewport is given in fractions of the frame as x, y, width, height. Rect(0.5, 0, 0.5, 1)
  // in a 160 x 90 frame covers pixel columns 80 to 159 at full height.
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    TransformBuilder().with_local_position(glm::vec3(0.0f, 0.0f, -2.5f)).build()))
      .with_viewport(viewport)
      .build(scene.graph);
  scene.graph.add_node(
      PointLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Lamp").with_local_transform(
                            TransformBuilder().with_local_position(glm::vec3(-1.0f, 1.5f, -2.0f)).build())))
          .with_radius(6.0f)
          .build_node());
  // Runs once with a zero time step: the nodes get their world transforms from the local ones, and
  // nothing is animated.
  scene.update(frame_size, 0.0f, {});
  return scene;
}

// The expected aspects are pixel sizes of the rectangle, not of the frame: half the width gives 80
// / 90, half the height gives 160 / 45.
TEST(Observers, ProjectionTakesTheAspectOfTheCamerasRectangle) {
  struct Case {
    Rect<f32> viewport;
    f32 aspect;
  };
  for (const Case& c : {Case{Rect<f32>(0, 0, 1, 1), 160.0f / 90.0f}, Case{Rect<f32>(0.5f, 0, 0.5f, 1), 80.0f / 90.0f},
                        Case{Rect<f32>(0, 0.5f, 1, 0.5f), 160.0f / 45.0f}}) {
    Scene scene = make_viewport_scene(c.viewport, glm::vec2(160, 90));
    // The builder does not hand out the camera's handle, so the pool is walked and the nodes of
    // other kinds are skipped by the failed cast.
    for (auto [handle, node] : scene.graph.pool().iter_with_handles()) {
      const Camera* camera = node.cast<Camera>();
      if (camera == nullptr) continue;
      const Observer o = Observer::from_camera(*camera, handle, glm::vec2(160, 90));
      const glm::mat4& p = o.position.projection_matrix;
      // In a perspective matrix [1][1] is the cotangent of half the vertical angle and [0][0] is
      // the same value divided by the aspect, so their quotient gives the aspect whatever the
      // field of view.
      EXPECT_NEAR(p[1][1] / p[0][0], c.aspect, 1e-4f) << c.viewport.w() << "x" << c.viewport.h();
      EXPECT_EQ(o.position.view_projection_matrix, p * o.position.view_matrix);
    }
  }
}

// Renders a scene once with a renderer of its own, so two pictures of different sizes share no
// targets or history.
class SubViewportTest : public test::GlTest {
 protected:
  // One frame of `scene` at `width` x `height`, read back top row first.
  test::Picture frame(Scene scene, u32 width, u32 height) {
    auto renderer = Renderer::create(server, {width, height});
    EXPECT_TRUE(renderer.has_value());
    // An expectation does not leave the function, so a failed creation returns an empty picture.
    // The caller asserts that the pixels are there before it indexes them.
    if (!renderer) return {};
    // Both frames must use the same seed; otherwise ambient occlusion could sample differently in
    // each and the pictures would differ for a reason unrelated to the viewport.
    renderer->set_ssao_seed(7);
    auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, width, height).value();
    auto screen = server->create_frame_buffer(std::nullopt, {Attachment::color(color)}).value();
    // The frame is drawn into a texture target of the requested size, which is what is read back
    // below.
    renderer->set_back_buffer(screen);
    QualitySettings q;
    q.point_shadows_enabled = false;
    EXPECT_TRUE(renderer->set_quality_settings(q).has_value());
    Pool<Scene> scenes;
    scenes.spawn(std::move(scene));
    EXPECT_TRUE(renderer->render_frame(scenes, 0.0f, false).has_value());
    return test::read_picture(*screen, 0, width, height);
  }
};

// A camera drawing into the right half of a 160 x 90 frame shows what it shows in an 80 x 90
// frame of its own: G-buffer, lights, ambient occlusion, mapping and FXAA all follow its
// rectangle and aspect.
TEST_F(SubViewportTest, HalfFrameCameraMatchesAFrameOfItsOwnSize) {
  // Both cameras see an 80 x 90 rectangle: the first as the right half of a wider frame, the
  // second as the full frame. Only the offset and the size of the targets around it differ.
  const test::Picture half = frame(make_viewport_scene(Rect<f32>(0.5f, 0, 0.5f, 1), glm::vec2(160, 90)), 160, 90);
  const test::Picture own = frame(make_viewport_scene(Rect<f32>(0, 0, 1, 1), glm::vec2(80, 90)), 80, 90);
  ASSERT_FALSE(half.rgba.empty());
  ASSERT_FALSE(own.rgba.empty());
  EXPECT_EQ(test::write_picture(half, "sub_viewport_right_half"), "");
  // Counts channels, not pixels: a pixel can add up to three. A difference of 2 out of 255 is
  // tolerated as rounding, and alpha is not compared.
  usize differing = 0;
  for (u32 y = 0; y < 90; ++y) {
    for (u32 x = 0; x < 80; ++x) {
      // Column x of the small frame lies at 80 + x in the wide one, while rows match directly.
      const auto a = half.at(80 + x, y), b = own.at(x, y);
      for (usize c = 0; c < 3; ++c) differing += std::abs(int(a[c]) - int(b[c])) > 2 ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0u);
  // The cube is lit in the middle of the half.
  const auto middle = half.at(120, 45);
  // Two equally black pictures would pass the comparison above, so the centre of the right half, x
  // = 80 + 40, must also show some light.
  EXPECT_GT(int(middle[0]) + middle[1] + middle[2], 60);
}

// The probe is moved, turned and scaled on purpose. The position and the offset must reach the
// eye, while the turn must not reach the directions of the faces.
TEST(Observers, ProbeFacesLookOutOfTheCapturePointIntoTheirFace) {
  Scene scene = Scene::make_new();
  const Handle<Node> handle =
      ReflectionProbeBuilder(BaseBuilder().with_local_transform(
                                 TransformBuilder()
                                     .with_local_position(glm::vec3(1, 2, 3))
                                     .with_local_rotation(glm::quat(glm::vec3(0, 1.0f, 0)))
                                     .with_local_scale(glm::vec3(4.0f))
                                     .build()))
          .with_rendering_position(glm::vec3(0, 1, 0))
          .with_resolution(32)
          .build(scene.graph);
  scene.update(glm::vec2(1, 1), 0.0f, {});
  // The cast is dereferenced unchecked, which holds because the handle comes straight from the
  // probe's builder.
  const auto& probe = *scene.graph[handle].cast<ReflectionProbe>();
  // The offset is added unrotated and unscaled.
  const glm::vec3 eye(1, 3, 3);
  // World axes in the order of the CubeMapFace values, because index i is cast to the face below.
  // With the offset scaled by 4 the eye would be (1, 6, 3) instead of (1, 3, 3).
  const std::array<glm::vec3, 6> looks{{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
  const auto faces = Observer::from_reflection_probe(probe, handle);
  for (usize i = 0; i < faces.size(); ++i) {
    const Observer& o = faces[i];
    ASSERT_TRUE(o.probe_face.has_value());
    EXPECT_EQ(o.probe_face->face, static_cast<CubeMapFace>(i));
    EXPECT_EQ(o.handle, handle);
    EXPECT_EQ(o.viewport, Rect<i32>(0, 0, 32, 32));
    EXPECT_EQ(o.position.translation, eye);
    // A point five units out along the face's axis has to land in the middle of the face, at 0, 0
    // after the division by w.
    const glm::vec4 centre = o.position.view_projection_matrix * glm::vec4(eye + 5.0f * looks[i], 1.0f);
    EXPECT_NEAR(centre.x / centre.w, 0.0f, 1e-5f) << i;
    EXPECT_NEAR(centre.y / centre.w, 0.0f, 1e-5f) << i;
    // A point straight behind the eye also divides to 0, 0. The sign of w tells the two apart, so
    // this catches a face that looks the opposite way.
    EXPECT_GT(centre.w, 0.0f) << i;
    // A square face of 90 degrees.
    EXPECT_NEAR(o.position.projection_matrix[0][0], 1.0f, 1e-5f);
    // The cotangent of 45 degrees is 1. With both diagonal entries at 1 the six faces meet at
    // their edges without gap or overlap.
    EXPECT_NEAR(o.position.projection_matrix[1][1], 1.0f, 1e-5f);
  }
}

// Resolutions are held to 16 up to 2048. The last case does not fit in 32 bits: cut down to u32
// first, 2^40 would become 0 and end up as 16, so the clamp has to come before the narrowing.
TEST(Observers, ProbeResolutionIsHeldToSaneFaces) {
  struct Case {
    usize resolution;
    u32 face;
  };
  for (const Case& c : {Case{0, 16}, Case{1, 16}, Case{16, 16}, Case{256, 256}, Case{2048, 2048},
                        Case{usize{1} << 40, 2048}}) {
    EXPECT_EQ(clamped_probe_resolution(c.resolution), c.face) << c.resolution;
  }
}

// Wraps four RGBA bytes as a 1 x 1 texture, so that a material samples one flat colour everywhere.
// Failure panics, since a helper that returns a value cannot use the fatal assertions.
Resource<Texture> one_texel(std::array<u8, 4> rgba) {
  auto texture = texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8,
                                              {rgba[0], rgba[1], rgba[2], rgba[3]});
  if (!texture) panic("a one-texel texture is a texture");
  return *texture;
}

// The handles refer to nodes in this scene's graph and stay usable after the scene is moved into a
// pool, so tests copy them out before the move.
struct ProbeScene {
  Scene scene;
  Handle<Node> wall;
  Handle<Node> probe;
};

// A red wall on the +X side of a probe whose box holds the camera, and a white cube in front of
// the camera. Nothing lights the scene but image-based light: without a sky, only the probe's
// capture can make the cube anything but black.
ProbeScene make_probe_scene(std::optional<UpdateMode> mode) {
  ProbeScene s{Scene::make_new(), {}, {}};
  Scene& scene = s.scene;
  // Without a sky, a direction that hits no geometry brings no light, neither to the camera nor to
  // the capture.
  scene.sky_box.get_mut().reset();
  Material red = Material::standard();
  red.bind("diffuseTexture", one_texel({255, 0, 0, 255}));
  // The wall is thin in x and 10 units wide in y and z, so from the probe, about 3 units away, it
  // covers the middle of the +X face.
  s.wall = MeshBuilder(BaseBuilder().with_name("Wall").with_local_transform(
                           TransformBuilder()
                               .with_local_position(glm::vec3(3, 0, 0))
                               .with_local_scale(glm::vec3(0.2f, 10, 10))
                               .build()))
               .with_surfaces({Surface(SurfaceResource::new_embedded(make_cube(glm::mat4(1.0f))),
                                       UntypedResource::new_embedded(std::make_unique<Material>(std::move(red))))})
               .build(scene.graph);
  MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(
                  TransformBuilder().with_local_rotation(glm::quat(glm::vec3(0, 0.785f, 0))).build()))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    TransformBuilder().with_local_position(glm::vec3(0, 0, -3)).build()))
      .build(scene.graph);
  // With no mode the scene has no probe and s.probe stays a default handle; that variant gives the
  // unlit picture to compare with. The probe's own white ambient light affects its capture, which
  // is how the wall appears red there while the scene itself has no lamp.
  if (mode) {
    s.probe = ReflectionProbeBuilder(BaseBuilder().with_name("Probe").with_local_transform(
                                         TransformBuilder()
                                             .with_local_position(glm::vec3(0, 0, -1.5f))
                                             .with_local_scale(glm::vec3(10.0f))
                                             .build()))
                  .with_resolution(16)
                  .with_update_mode(*mode)
                  .with_environment_lighting_source(EnvironmentLightingSource::AmbientColor)
                  .with_ambient_lighting_color(Color{255, 255, 255, 255})
                  .build(scene.graph);
  }
  scene.update(glm::vec2(160, 90), 0.0f, {});
  return s;
}

// How much redder than green the cube in the middle of the frame is on average.
f32 redness(const test::Picture& picture) {
  // An empty picture counts as neutral, because indexing it would read past the end.
  if (picture.rgba.empty()) return 0.0f;
  // The window is 14 rows by 20 columns around the centre of a 160 x 90 frame. Grey of any
  // brightness adds 0, so the result measures the tint and not the amount of light.
  f64 sum = 0.0;
  for (u32 y = 38; y < 52; ++y)
    for (u32 x = 70; x < 90; ++x) sum += f64(picture.at(x, y)[0]) - f64(picture.at(x, y)[1]);
  return static_cast<f32>(sum / (14.0 * 20.0));
}

// Keeps one renderer for the whole test, so that a probe's capture can survive from one frame to
// the next.
class ProbeCaptureTest : public test::GlTest {
 protected:
  // The base sets up the server first. If there is none, the renderer stays null and nothing here
  // is touched.
  void SetUp() override {
    test::GlTest::SetUp();
    if (server == nullptr) return;
    renderer = std::make_unique<Renderer>(Renderer::create(server, {160, 90}).value());
    screen = test::redirect_frames(*server, *renderer, 160, 90);
    // Both screen-space passes are off, so the cube's colour comes from its lighting and is not
    // mixed with neighbouring pixels.
    QualitySettings q;
    q.ambient_occlusion_enabled = false;
    q.fxaa_enabled = false;
    ASSERT_TRUE(renderer->set_quality_settings(q).has_value());
  }
  void TearDown() override {
    // The renderer was built on the server, so it is released before the base fixture is torn
    // down.
    renderer.reset();
    test::GlTest::TearDown();
  }

  // Draws all scenes of the pool and reads the shared target. A scene left over from an earlier
  // step would be drawn too, so tests free it first.
  test::Picture frame(Pool<Scene>& scenes) {
    EXPECT_TRUE(renderer->render_frame(scenes, 0.0f, false).has_value());
    return test::read_picture(*screen, 0, 160, 90);
  }

  // The middle texel of a face of the probe's capture.
  std::array<u8, 4> face_texel(Handle<Scene> scene, Handle<Node> probe, CubeMapFace face) {
    // The renderer keeps data per scene and, within it, per observing node. If the probe was not
    // captured, the result is four zeros, which a check for a bright wall rejects.
    SceneRenderData* data = renderer->scene_render_data(scene);
    if (data == nullptr || !data->observer_data.contains(probe)) return {};
    GpuFrameBuffer& capture = data->observer_data.at(probe).ldr_scene_framebuffer;
    // The capture's framebuffer shows one face at a time, so the wanted face has to be selected
    // before the copy.
    capture->set_cubemap_face(0, face, 0);
    // Faces are read through a copy into a flat target.
    auto flat = server->create_2d_render_target("Face", PixelKind::RGBA8, 16, 16).value();
    auto copy = server->create_frame_buffer(std::nullopt, {Attachment::color(flat)}).value();
    // The 16 x 16 size matches the resolution the probe is built with in make_probe_scene.
    capture->blit_to(*copy, 0, 0, 16, 16, 0, 0, 16, 16, true, false, false);
    const test::Picture picture = test::read_picture(*copy, 0, 16, 16);
    if (picture.rgba.empty()) return {};
    return picture.at(8, 8);
  }

  std::unique_ptr<Renderer> renderer;
  GpuFrameBuffer screen;
};

TEST_F(ProbeCaptureTest, ProbeCapturesTheSceneAndLightsTheViewsInItsBox) {
  Pool<Scene> scenes;
  // The same scene without a probe shows what the cube looks like when nothing lights it. It is
  // freed after its frame, so the next one draws the probe's scene alone.
  const Handle<Scene> without = scenes.spawn(make_probe_scene(std::nullopt).scene);
  const test::Picture dark = frame(scenes);
  scenes.free(without);
  ProbeScene s = make_probe_scene(UpdateMode::Once);
  const Handle<Node> probe = s.probe;
  const Handle<Scene> handle = scenes.spawn(std::move(s.scene));
  const test::Picture lit = frame(scenes);
  EXPECT_EQ(test::write_picture(lit, "probe_capture_lit"), "");
  // The flag is read from the scene in the pool, since rendering the frame is what sets it there.
  EXPECT_TRUE(scenes.borrow(handle).graph[probe].cast<ReflectionProbe>()->updated);
  // The wall fills the +X face; the capture is lit by the probe's own white ambient light.
  const auto wall = face_texel(handle, probe, CubeMapFace::PositiveX);
  EXPECT_GT(wall[0], 200) << int(wall[1]) << " " << int(wall[2]);
  EXPECT_LT(wall[1], 40);
  const auto open = face_texel(handle, probe, CubeMapFace::NegativeX);
  // Nothing stands on the -X side and there is no sky, so this face stays almost black. It also
  // shows that the red is not spread over the whole capture.
  EXPECT_LT(int(open[0]) + open[1] + open[2], 30);
  // The camera stands in the probe's box: its cube takes the wall's red from the capture.
  EXPECT_LT(std::abs(redness(dark)), 1.0f);
  EXPECT_GT(redness(lit), 5.0f);
}

// The wall is captured in the first frame, then hidden. A probe in Once mode must keep the old
// picture, one in EachFrame mode must lose it.
TEST_F(ProbeCaptureTest, UpdateModeDecidesWhetherTheCaptureFollowsTheScene) {
  struct Case {
    UpdateMode mode;
    bool wall_stays_in_capture;
  };
  for (const Case& c : {Case{UpdateMode::Once, true}, Case{UpdateMode::EachFrame, false}}) {
    SCOPED_TRACE(static_cast<u32>(c.mode));
    Pool<Scene> scenes;
    ProbeScene s = make_probe_scene(c.mode);
    const Handle<Node> probe = s.probe, wall = s.wall;
    const Handle<Scene> handle = scenes.spawn(std::move(s.scene));
    const f32 first = redness(frame(scenes));
    Scene& scene = scenes.borrow_mut(handle);
    scene.graph[wall].base_mut().set_visibility(false);
    // The hidden flag is set on the node itself; the update carries it into the state the renderer
    // reads, so it has to run before the second frame.
    scene.update(glm::vec2(160, 90), 0.016f, {});
    const f32 second = redness(frame(scenes));
    const auto texel = face_texel(handle, probe, CubeMapFace::PositiveX);
    if (c.wall_stays_in_capture) {
      // The wall is no longer in the scene's picture, so a red texel here can only come from the
      // first frame's capture.
      EXPECT_GT(texel[0], 200);
      // Nothing filters the old capture again: the cube keeps its red.
      EXPECT_NEAR(second, first, 0.5f);
    } else {
      EXPECT_LT(texel[0], 30);
      // The capture is the same texture every frame; the views filter it again after each one.
      EXPECT_LT(second, 1.0f);
    }
  }
}

}  // namespace
}  // namespace torvu::observer_test
