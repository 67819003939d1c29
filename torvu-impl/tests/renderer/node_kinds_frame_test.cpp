// One frame of a scene holding every visual node kind, drawn by the renderer on the real context
// and compared with a reviewed picture.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "renderer/render_test_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"
#include "torvu-impl/scene/rectangle.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"
#include "torvu-impl/scene/sky_box.hpp"
#include "torvu-impl/scene/sprite.hpp"

namespace torvu::node_kinds_frame_test {
namespace {

constexpr u32 kWidth = 320;
constexpr u32 kHeight = 180;

Transform placed(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f), glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  return TransformBuilder().with_local_position(position).with_local_scale(scale).with_local_rotation(rotation).build();
}

// A mesh made by the registry's variant of that name (one built-in surface, placeholder material).
Handle<Node> add_primitive(Graph& graph, std::string_view variant, const Transform& transform) {
  auto entry = Mesh::constructor();
  for (auto& v : entry.variants) {
    if (v.name != variant) continue;
    Node node = std::move(v.constructor(graph)).into_owned();
    node.base_mut().set_local_transform(transform);
    return graph.add_node(std::move(node));
  }
  ADD_FAILURE() << "no mesh variant " << variant;
  return {};
}

// Five primitives in a row on a slab, a decal on the slab, a sprite and a burst of particles
// above, a flat rectangle at the side, a probe in the middle; lit by a sun, a warm point light on
// the left and a cool spot light on the right, under the gradient sky.
Scene make_every_node_scene() {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut() = make_gradient_skybox(32);
  Graph& graph = scene.graph;
  // The camera looks along +z, so +x is on the left of the picture.
  add_primitive(graph, "Cube", placed({0, -0.75f, 0}, {7.0f, 0.5f, 3.0f}));
  add_primitive(graph, "Cube", placed({2.4f, -0.1f, 0}, glm::vec3(0.8f), glm::quat(glm::vec3(0.0f, 0.6f, 0.0f))));
  add_primitive(graph, "Cone", placed({1.2f, -0.5f, 0}, {0.45f, 1.0f, 0.45f}));
  add_primitive(graph, "Cylinder", placed({0.0f, -0.5f, 0}, {0.4f, 0.8f, 0.4f}));
  add_primitive(graph, "Sphere", placed({-1.2f, -0.05f, 0}, glm::vec3(0.45f)));
  add_primitive(graph, "Quad", placed({-2.4f, 0.0f, 0}, glm::vec3(0.9f)));

  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    placed({0, 1.1f, -3.9f}, glm::vec3(1.0f), glm::quat(glm::vec3(0.22f, 0, 0)))))
      .build(graph);
  graph.add_node(DirectionalLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Sun").with_local_transform(
                                             placed({0, 5, 0}, glm::vec3(1.0f), glm::quat(glm::vec3(-0.5f, 0.0f, 0.4f))))))
                     .build_node());
  graph.add_node(PointLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Lamp").with_local_transform(
                                                        placed({1.8f, 0.5f, -1.0f})))
                                       .with_color(Color{255, 160, 60, 255})
                                       .with_intensity(2.0f))
                     .with_radius(3.0f)
                     .build_node());
  graph.add_node(SpotLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Spot").with_local_transform(
                                                       placed({-1.8f, 2.0f, -0.6f})))
                                      .with_color(Color{90, 140, 255, 255})
                                      .with_intensity(2.0f))
                     .with_distance(5.0f)
                     .with_hotspot_cone_angle(0.9f)
                     .build_node());
  DecalBuilder(BaseBuilder().with_name("Decal").with_local_transform(placed({0.6f, -0.5f, -0.9f}, {0.7f, 0.4f, 0.5f})))
      .with_color(Color{220, 30, 30, 255})
      .build(graph);
  SpriteBuilder(BaseBuilder().with_name("Sprite").with_local_transform(placed({1.2f, 1.0f, 0})))
      .with_color(Color{255, 230, 40, 255})
      .with_size(0.25f)
      .build(graph);
  SphereEmitter emitter;
  emitter.radius = 0.35f;
  emitter.emitter.particle_spawn_rate = 400;
  emitter.emitter.max_particles = 60;
  emitter.emitter.size = Range<f32>{0.02f, 0.04f};
  ParticleSystemBuilder(BaseBuilder().with_name("Particles").with_local_transform(placed({-1.2f, 1.0f, 0})))
      .with_emitters({Emitter::sphere(emitter)})
      .with_rng(ParticleSystemRng(7))
      .build(graph);
  Rectangle rectangle;
  rectangle.base = BaseBuilder().with_name("Rectangle").with_local_transform(placed({-3.2f, 0.8f, 0}, glm::vec3(0.6f), glm::quat(glm::vec3(0.0f, 0.4f, 0.3f)))).build_base();
  rectangle.color = InheritableVariable<Color>(Color{40, 220, 90, 255});
  graph.add_node(Node(std::move(rectangle)));
  ReflectionProbeBuilder(BaseBuilder().with_name("Probe").with_local_transform(placed({0, 0.5f, 0}, {6, 2, 3})))
      .with_resolution(16)
      .build(graph);
  // A few fixed steps let the particles spawn and spread.
  for (int step = 0; step < 4; ++step) scene.update(glm::vec2(kWidth, kHeight), 1.0f / 20.0f, {});
  return scene;
}

class NodeKindsFrameTest : public test::GlTest {};

TEST_F(NodeKindsFrameTest, EveryNodeKindDrawnInOneFrame) {
  auto created = Renderer::create(server, {kWidth, kHeight});
  ASSERT_TRUE(created.has_value()) << created.error().to_string();
  Renderer renderer = std::move(*created);
  const GpuFrameBuffer screen = test::redirect_frames(*server, renderer, kWidth, kHeight);
  QualitySettings settings;
  settings.fxaa_enabled = false;
  settings.ambient_occlusion_enabled = false;
  // Shadow maps in keeping with a 320 x 180 frame, so that one frame stays quick on a software GL.
  settings.cascade_shadows.size = 512;
  settings.point_shadow_map_size = 128;
  settings.spot_shadow_map_size = 256;
  ASSERT_TRUE(renderer.set_quality_settings(settings).has_value());
  Pool<Scene> scenes;
  scenes.spawn(make_every_node_scene());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  EXPECT_EQ(test::compare_with_golden(test::read_picture(*screen, 0, kWidth, kHeight), "every_node_kind"), "");
}

}  // namespace
}  // namespace torvu::node_kinds_frame_test
