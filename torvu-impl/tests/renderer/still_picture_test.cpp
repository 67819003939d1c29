// A view that did not change shows its last picture again instead of drawing it; any change
// that reaches the picture, in view or out of it through a shadow, draws it anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "render_test_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace torvu::still_picture_test {
namespace {

constexpr u32 kW = 96, kH = 64;

Transform placed(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0),
                 glm::vec3 scale = glm::vec3(1)) {
  return TransformBuilder()
      .with_local_position(position)
      .with_local_rotation(rotation)
      .with_local_scale(scale)
      .build();
}

// A ground slab seen from straight above, a cube on it, a sun shining straight down, and a slab
// above the camera (behind it, so out of view) whose shadow falls on the ground in view.
struct StillScene {
  Scene scene = Scene::make_new();
  Handle<Node> camera, cube, sun, overhead;

  StillScene() {
    scene.sky_box.get_mut().reset();
    scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
    scene.rendering_options.get_mut().ambient_lighting_color = Color{60, 60, 70, 255};
    const Surface box = Surface::make_default();
    MeshBuilder(BaseBuilder().with_name("Ground").with_local_transform(
                    placed({0, -0.6f, 0}, {1, 0, 0, 0}, {12, 0.2f, 12})))
        .with_surfaces({box})
        .build(scene.graph);
    cube = MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(placed({0.8f, 0, 0})))
               .with_surfaces({box})
               .build(scene.graph);
    overhead =
        MeshBuilder(BaseBuilder()
                        .with_name("Overhead")
                        .with_local_transform(placed({-0.9f, 6.0f, 0}, {1, 0, 0, 0}, {1.2f, 0.2f, 1.2f})))
            .with_surfaces({box})
            .build(scene.graph);
    camera = CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                               placed({0, 4.0f, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)))))
                 .build(scene.graph);
    sun = DirectionalLightBuilder(
              BaseLightBuilder(BaseBuilder().with_name("Sun").with_local_transform(placed({0, 10, 0}))))
              .with_csm_options(CsmOptions{FrustumSplitOptions::absolute({6.0f, 12.0f, 40.0f}), 0.0005f})
              .build(scene.graph);
    update();
  }
  void update() { scene.update(glm::vec2(kW, kH), 0.0f, {}); }
};

QualitySettings settings() {
  QualitySettings q;
  q.cascade_shadows.size = 256;
  q.ambient_occlusion_enabled = false;
  q.fxaa_enabled = true;
  return q;
}

class StillPictureTest : public test::GlTest {
 protected:
  struct View {
    std::optional<Renderer> renderer;
    GpuFrameBuffer screen;
  };
  View make_view() {
    View v;
    auto made = Renderer::create(server, {kW, kH});
    if (!made) return v;
    v.renderer.emplace(std::move(*made));
    (void)v.renderer->set_quality_settings(settings());
    v.screen = test::redirect_frames(*server, *v.renderer, kW, kH);
    return v;
  }
  // One frame of `scenes` with `view`: the picture and the frame's draw calls.
  std::pair<test::Picture, usize> draw(View& view, Pool<Scene>& scenes) {
    EXPECT_TRUE(view.renderer->render_frame(scenes, 0.0f, false).has_value());
    return {test::read_picture(*view.screen, 0, kW, kH), view.renderer->statistics().geometry.draw_calls};
  }
};

// Channels further apart than 2/255, counted.
usize differing(const test::Picture& a, const test::Picture& b) {
  usize n = 0;
  for (usize i = 0; i < a.rgba.size(); ++i) n += std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 2 ? 1 : 0;
  return n;
}

TEST_F(StillPictureTest, AnUnchangedViewIsShownAgainWithoutDrawing) {
  View view = make_view();
  ASSERT_TRUE(view.renderer.has_value());
  Pool<Scene> scenes;
  StillScene still;
  scenes.spawn(std::move(still.scene));
  const auto [first, first_draws] = draw(view, scenes);
  // A client hands over its grading and settings before every frame, changed or not.
  view.renderer->set_world_grading(view.renderer->world_grading());
  ASSERT_TRUE(view.renderer->set_quality_settings(settings()).has_value());
  const auto [second, second_draws] = draw(view, scenes);
  // The first frame draws the slabs, the cube, the lights and the post passes; the second only
  // puts the kept picture and the screen's own layer onto the screen.
  EXPECT_GE(first_draws, 6u);
  EXPECT_LE(second_draws, 2u);
  EXPECT_EQ(differing(first, second), 0u);
}

TEST_F(StillPictureTest, EveryChangeThatReachesThePictureDrawsItAnew) {
  const auto move = [](Scene& scene, Handle<Node> node, glm::vec3 to) {
    scene.graph.try_get_node_mut(node).value()->base_mut().local_transform_mut().set_position(to);
  };
  struct Case {
    std::string name;
    std::function<void(Scene&, const StillScene&, Renderer&)> change;
  };
  const Case cases[] = {
      {"camera moved",
       [&](Scene& s, const StillScene& h, Renderer&) {
         move(s, h.camera, {0.4f, 4.0f, 0.2f});
       }},
      {"cube in view moved",
       [&](Scene& s, const StillScene& h, Renderer&) {
         move(s, h.cube, {-0.2f, 0, 1.0f});
       }},
      {"sun dimmed",
       [](Scene& s, const StillScene& h, Renderer&) {
         s.graph.try_get_as_mut<DirectionalLight>(h.sun)->base_light.intensity.get_mut() = 0.3f;
       }},
      {"ambient colour",
       [](Scene& s, const StillScene&, Renderer&) {
         s.rendering_options.get_mut().ambient_lighting_color = Color{160, 60, 40, 255};
       }},
      // Behind the camera: only its shadow in view tells.
      {"caster out of view moved",
       [&](Scene& s, const StillScene& h, Renderer&) {
         move(s, h.overhead, {30.0f, 6.0f, 0});
       }},
      {"grading changed",
       [](Scene&, const StillScene&, Renderer& r) {
         r.set_world_grading({0.5f, 1.2f});
       }},
      {"settings changed",
       [](Scene&, const StillScene&, Renderer& r) {
         QualitySettings q = settings();
         q.cascade_shadows.enabled = false;
         (void)r.set_quality_settings(q);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View kept = make_view();
    View fresh = make_view();
    ASSERT_TRUE(kept.renderer.has_value() && fresh.renderer.has_value());
    Pool<Scene> scenes;
    StillScene still;
    const Handle<Scene> handle = scenes.spawn(std::move(still.scene));
    const test::Picture before = draw(kept, scenes).first;
    (void)draw(kept, scenes);
    Scene& scene = scenes.borrow_mut(handle);
    c.change(scene, still, *kept.renderer);
    c.change(scene, still, *fresh.renderer);
    scene.update(glm::vec2(kW, kH), 0.0f, {});
    const auto [after, after_draws] = draw(kept, scenes);
    const test::Picture expected = draw(fresh, scenes).first;
    EXPECT_GT(differing(before, expected), 0u) << "the change does not show";
    EXPECT_EQ(differing(after, expected), 0u);
    EXPECT_GT(after_draws, 1u);
  }
}


// The key of a view writes the uniforms of every surface in view once more; a view that keeps
// changing is keyed now and then only, and once it comes to rest its picture is kept again soon.
TEST_F(StillPictureTest, AViewThatKeepsChangingIsKeyedNowAndThenAndKeptSoonAfterItRests) {
  View view = make_view();
  View fresh = make_view();
  ASSERT_TRUE(view.renderer.has_value() && fresh.renderer.has_value());
  Pool<Scene> scenes;
  StillScene still;
  const Handle<Node> camera = still.camera;
  const Handle<Scene> handle = scenes.spawn(std::move(still.scene));
  const auto place_camera = [&](f32 x) {
    Scene& scene = scenes.borrow_mut(handle);
    scene.graph.try_get_node_mut(camera).value()->base_mut().local_transform_mut().set_position({x, 4.0f, 0.0f});
    scene.update(glm::vec2(kW, kH), 0.0f, {});
  };
  constexpr u32 kMoving = 40;
  for (u32 i = 0; i < kMoving; ++i) {
    place_camera(0.02f * static_cast<f32>(i));
    (void)draw(view, scenes);
  }
  // Keyed every frame at first, then twice in every interval.
  const u64 keys = view.renderer->still_picture_keys_computed();
  const u64 bound = Renderer::kChangedPicturesBeforeSparseKeys + 1 +
                    2 * (kMoving / Renderer::kKeyIntervalWhileChanging + 1);
  EXPECT_LE(keys, bound);
  EXPECT_GT(keys, 0u);

  // At rest: kept within one interval and a frame, showing what a fresh renderer draws.
  place_camera(0.5f);
  std::optional<u32> kept_after;
  test::Picture kept;
  for (u32 i = 0; i < Renderer::kKeyIntervalWhileChanging + 2 && !kept_after; ++i) {
    auto [picture, draws] = draw(view, scenes);
    if (draws <= 2u) {
      kept_after = i;
      kept = std::move(picture);
    }
  }
  ASSERT_TRUE(kept_after.has_value()) << "the view at rest is never kept";
  EXPECT_EQ(differing(kept, draw(fresh, scenes).first), 0u);
}

}  // namespace
}  // namespace torvu::still_picture_test
