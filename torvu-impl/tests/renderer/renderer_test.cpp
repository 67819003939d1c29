#include "torvu-impl/renderer/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "renderer/render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/cache/texture_cache.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu {
namespace {

constexpr u32 kWidth = 160;
constexpr u32 kHeight = 90;

Transform placed(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  return TransformBuilder().with_local_position(position).with_local_rotation(rotation).build();
}

// A unit cube turned to show three faces, a camera in front of it and a sun from above left.
Scene make_cube_scene(MaterialResource material = new_standard_material(),
                      Transform cube = placed(glm::vec3(0.0f), glm::quat(glm::vec3(0.5f, 0.7f, 0.0f)))) {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{60, 60, 70, 255};
  MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(std::move(cube)))
      .with_surfaces({Surface(unit_cube_surface_data(), std::move(material))})
      .build(scene.graph);
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(placed(glm::vec3(0.0f, 0.0f, -2.5f))))
      .build(scene.graph);
  scene.graph.add_node(DirectionalLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Sun").with_local_transform(
                                                   placed(glm::vec3(0.0f, 5.0f, 0.0f),
                                                          glm::quat(glm::vec3(-0.6f, 0.0f, 0.5f))))))
                           .build_node());
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  return scene;
}

// No anti-aliasing, shadows or ambient occlusion: only what a test draws.
QualitySettings bare_quality() {
  QualitySettings q;
  q.fxaa_enabled = false;
  q.cascade_shadows.enabled = false;
  q.ambient_occlusion_enabled = false;
  return q;
}

class RendererTest : public test::GlTest {
 public:
  GpuFrameBuffer screen;
  Renderer make_renderer() {
    auto renderer = Renderer::create(server, {kWidth, kHeight});
    EXPECT_TRUE(renderer.has_value()) << (renderer ? "" : renderer.error().to_string());
    screen = test::redirect_frames(*server, *renderer, kWidth, kHeight);
    return std::move(*renderer);
  }
};

TEST(RendererNames, ShadowPassesAreExact) {
  struct Case {
    std::string_view name;
    bool shadow;
  };
  for (const Case& c : {Case{"GBuffer", false}, Case{"Forward", false}, Case{"SpotShadow", true},
                        Case{"DirectionalShadow", true}, Case{"PointShadow", true}, Case{"spotshadow", false}}) {
    EXPECT_EQ(is_shadow_pass(c.name), c.shadow) << c.name;
  }
}

TEST(RendererNames, ViewportMatrixMapsTheUnitSquareWithVDown) {
  const glm::mat4 m = make_viewport_matrix(Rect<i32>(7, 9, 320, 180));
  const glm::vec4 top_left = m * glm::vec4(0, 0, 0, 1);
  const glm::vec4 bottom_right = m * glm::vec4(1, 1, 0, 1);
  EXPECT_NEAR(top_left.x, -1.0f, 1e-6f);
  EXPECT_NEAR(top_left.y, 1.0f, 1e-6f);
  EXPECT_NEAR(bottom_right.x, 1.0f, 1e-6f);
  EXPECT_NEAR(bottom_right.y, -1.0f, 1e-6f);
}

TEST_F(RendererTest, CubeUnderDirectionalLight) {
  Renderer renderer = make_renderer();
  renderer.set_quality_settings(bare_quality());
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(make_cube_scene());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  SceneRenderData* data = renderer.scene_render_data(handle);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->scene_data.statistics.lighting.directional_lights, 1u);
  // G-buffer cube, the ambient light with the sun in one pass, HDR map (straight into the LDR
  // frame), debug lines, back-buffer copy, and in the view's first frame the filtering of its
  // environment (the 1 x 1 dummy): six specular and six irradiance faces.
  EXPECT_EQ(data->scene_data.statistics.geometry.draw_calls, 5u + 12u);
  const test::Picture picture = test::read_picture(*screen, 0, kWidth, kHeight);
  const auto centre = picture.at(kWidth / 2, kHeight / 2);
  const auto corner = picture.at(2, 2);
  EXPECT_GT(int(centre[0]) + centre[1] + centre[2], int(corner[0]) + corner[1] + corner[2]);
  EXPECT_EQ(test::compare_with_golden(picture, "cube_directional"), "");
}

// A window resized to another size gets its view's targets anew, but the filtered environment
// is kept: filtering it again held the first frame at each new size back (a long stall on a
// software renderer, the old picture showing meanwhile).
TEST_F(RendererTest, ResizedFramesKeepTheFilteredEnvironment) {
  Renderer renderer = make_renderer();
  ASSERT_TRUE(renderer.set_quality_settings(bare_quality()).has_value());
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(make_cube_scene());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  struct Size {
    u32 width, height;
  };
  for (const Size size : {Size{kWidth * 2, kHeight}, Size{kWidth / 2, kHeight / 2}, Size{32, 20},
                          Size{kWidth, kHeight}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    GpuFrameBuffer resized = test::redirect_frames(*server, renderer, size.width, size.height);
    renderer.set_frame_size(size.width, size.height);
    scenes.borrow_mut(handle).update(glm::vec2(size.width, size.height), 0.0f, {});
    ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
    SceneRenderData* data = renderer.scene_render_data(handle);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->scene_data.gbuffer.width, static_cast<i32>(size.width));
    EXPECT_EQ(data->scene_data.gbuffer.height, static_cast<i32>(size.height));
    // The frame's own draws only, as in any later frame at one size.
    EXPECT_EQ(data->scene_data.statistics.geometry.draw_calls, 5u);
    const test::Picture picture = test::read_picture(*resized, 0, size.width, size.height);
    const auto centre = picture.at(size.width / 2, size.height / 2);
    const auto corner = picture.at(1, 1);
    EXPECT_GT(int(centre[0]) + centre[1] + centre[2], int(corner[0]) + corner[1] + corner[2]);
  }
}

// Records which frame each hook was given and answers with made-up draw counts.
MaterialResource embedded(Material material) {
  return UntypedResource::new_embedded(std::make_unique<Material>(std::move(material)));
}

Resource<Texture> one_texel(std::vector<u8> rgba) {
  return *texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8,
                                       std::move(rgba));
}

// The cube of make_cube_scene drawn with `material`, the sun's shadow maps on, as the screen shows it.
test::Picture cube_with(RendererTest& test, Material material) {
  Renderer renderer = test.make_renderer();
  QualitySettings q;
  q.fxaa_enabled = false;
  q.ambient_occlusion_enabled = false;
  EXPECT_TRUE(renderer.set_quality_settings(q).has_value());
  Pool<Scene> scenes;
  scenes.spawn(make_cube_scene(embedded(std::move(material))));
  EXPECT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  return test::read_picture(*test.screen, 0, kWidth, kHeight);
}

// A material that binds none of its 2D textures and whose colour is at least half opaque is
// drawn with its shader's "Untextured" passes; one texture bound, or a colour the alpha test cuts,
// and it is drawn with the full ones. A shader whose untextured G-buffer passes paint red shows
// which was drawn.
TEST_F(RendererTest, MaterialsWithNoTextureBoundDrawTheUntexturedPasses) {
  const std::span<const u8> bytes = standard_shader().data_source->byte_view();
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string from = "outColor = vec4(properties.diffuseColor.rgb, 1.0);";
  ASSERT_NE(text.find(from), std::string::npos);
  // Both untextured variants, the rigid one (this cube's) and the one that deforms.
  for (usize at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), "outColor = vec4(1.0, 0.0, 0.0, 1.0);");
  auto shader = Shader::from_str(text);
  ASSERT_TRUE(shader.has_value());
  const Resource<Shader> red_untextured =
      Resource<Shader>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(*shader));
  struct Case {
    std::string_view name;
    bool bound;
    u8 alpha;
    bool untextured;
  };
  for (const Case& c : {Case{"no texture bound", false, 255, true}, Case{"half opaque", false, 128, true},
                        Case{"a white texture bound", true, 255, false},
                        Case{"cut by the alpha test", false, 127, false}}) {
    SCOPED_TRACE(c.name);
    Material material = Material::from_shader(red_untextured);
    material.set_property("diffuseColor", MaterialProperty(Color{0, 255, 0, c.alpha}));
    if (c.bound) material.bind("diffuseTexture", MaterialTextureBinding{one_texel({255, 255, 255, 255})});
    const auto centre = cube_with(*this, std::move(material)).at(kWidth / 2, kHeight / 2);
    EXPECT_EQ(centre[0] > centre[1] + 30, c.untextured) << int(centre[0]) << " " << int(centre[1]);
  }
}

// An instance with neither blend shapes nor a skin is drawn with the untextured passes' "Rigid"
// variants, which leave the deformation out; a skinned one keeps the passes that pose it. A shader
// whose rigid G-buffer variant paints red shows which was drawn: of two cubes alike, the left one
// placed by its node, the right one by the bone that skins it.
TEST_F(RendererTest, OnlyInstancesWithNeitherBlendShapesNorSkinDrawTheRigidPasses) {
  const std::span<const u8> bytes = standard_shader().data_source->byte_view();
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const usize rigid = text.find("name: \"GBufferUntexturedRigid\"");
  ASSERT_NE(rigid, std::string::npos);
  const std::string from = "outColor = vec4(properties.diffuseColor.rgb, 1.0);";
  const usize at = text.find(from, rigid);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "outColor = vec4(1.0, 0.0, 0.0, 1.0);");
  auto shader = Shader::from_str(text);
  ASSERT_TRUE(shader.has_value());
  const Resource<Shader> red_rigid = Resource<Shader>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(*shader));
  Material green = Material::from_shader(red_rigid);
  green.set_property("diffuseColor", MaterialProperty(Color{0, 255, 0, 255}));
  const MaterialResource material = embedded(std::move(green));

  const auto half_cube_at = [](float x) {
    return TransformBuilder()
        .with_local_position(glm::vec3(x, 0.0f, 0.0f))
        .with_local_rotation(glm::quat(glm::vec3(0.5f, 0.7f, 0.0f)))
        .with_local_scale(glm::vec3(0.5f))
        .build();
  };
  Scene scene = make_cube_scene(material, half_cube_at(-0.7f));
  // Unweighted vertices read the attribute defaults: bone index 1, weight 1.
  const Handle<Node> bone =
      PivotBuilder(BaseBuilder().with_name("Bone").with_local_transform(half_cube_at(0.7f))).build(scene.graph);
  MeshBuilder(BaseBuilder().with_name("Skinned"))
      .with_surfaces({Surface(unit_cube_surface_data(), material, {bone, bone})})
      .build(scene.graph);
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});

  Renderer renderer = make_renderer();
  ASSERT_TRUE(renderer.set_quality_settings(bare_quality()).has_value());
  Pool<Scene> scenes;
  scenes.spawn(std::move(scene));
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  const test::Picture picture = test::read_picture(*screen, 0, kWidth, kHeight);
  struct Case {
    std::string_view name;
    u32 x;
    bool rigid;
  };
  // The camera looks along +Z: the node's cube shows right of the middle, the bone's left.
  for (const Case& c : {Case{"placed by its node", kWidth / 2 + 18, true}, Case{"skinned", kWidth / 2 - 17, false}}) {
    SCOPED_TRACE(c.name);
    const auto pixel = picture.at(c.x, kHeight / 2);
    EXPECT_GT(int(pixel[0]) + int(pixel[1]), 60) << "the cube is drawn";
    EXPECT_EQ(pixel[0] > pixel[1] + 30, c.rigid) << int(pixel[0]) << " " << int(pixel[1]);
  }
}

// The untextured passes draw what the full ones draw with the renderer's placeholders: the cube
// is the same with textures bound that hold the placeholders' texels.
TEST_F(RendererTest, UntexturedPassesDrawThePlaceholdersPicture) {
  Material plain = Material::standard();
  plain.set_property("diffuseColor", MaterialProperty(Color{200, 140, 60, 255}));
  Material textured = plain;
  textured.bind("diffuseTexture", MaterialTextureBinding{one_texel({255, 255, 255, 255})});
  textured.bind("normalTexture", MaterialTextureBinding{one_texel({128, 128, 255, 255})});
  textured.bind("metallicTexture", MaterialTextureBinding{one_texel({0, 0, 0, 0})});
  textured.bind("roughnessTexture", MaterialTextureBinding{one_texel({255, 255, 255, 255})});
  const test::Picture a = cube_with(*this, std::move(plain));
  const test::Picture b = cube_with(*this, std::move(textured));
  ASSERT_EQ(a.rgba.size(), b.rgba.size());
  int worst = 0;
  for (usize i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  EXPECT_LE(worst, 1);
  const auto centre = a.at(kWidth / 2, kHeight / 2);
  EXPECT_GT(int(centre[0]), int(centre[2]) + 40) << "the cube's colour is drawn";
}

// Opaque surfaces at one depth are drawn last collected first, nearer ones before farther ones:
// where two cubes coincide the second one's colour shows (the first then fails the depth test),
// and a cube in front hides one behind whatever their order.
TEST_F(RendererTest, OpaqueSurfacesAtOneDepthDrawLastCollectedFirst) {
  struct Case {
    std::string name;
    glm::vec3 second_at;
    bool first_shows;
  };
  const std::vector<Case> cases{
      {"coinciding", glm::vec3(0.0f), false},
      {"the first in front", glm::vec3(0.0f, 0.0f, 0.3f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer renderer = make_renderer();
    ASSERT_TRUE(renderer.set_quality_settings(bare_quality()).has_value());
    Material red = Material::standard();
    red.set_property("diffuseColor", MaterialProperty(Color{230, 20, 20, 255}));
    Material green = Material::standard();
    green.set_property("diffuseColor", MaterialProperty(Color{20, 230, 20, 255}));
    Scene scene = make_cube_scene(embedded(std::move(red)));
    MeshBuilder(BaseBuilder().with_name("Second").with_local_transform(
                    placed(c.second_at, glm::quat(glm::vec3(0.5f, 0.7f, 0.0f)))))
        .with_surfaces({Surface(unit_cube_surface_data(), embedded(std::move(green)))})
        .build(scene.graph);
    scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
    Pool<Scene> scenes;
    scenes.spawn(std::move(scene));
    ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
    const auto centre = test::read_picture(*screen, 0, kWidth, kHeight).at(kWidth / 2, kHeight / 2);
    EXPECT_EQ(centre[0] > centre[1], c.first_shows) << int(centre[0]) << " " << int(centre[1]);
  }
}

class RecordingPass final : public SceneRenderPass {
 public:
  std::vector<std::string> calls;
  std::optional<FrameworkError> fail;
  const GpuFrameBufferTrait* hdr_frame = nullptr;
  const GpuFrameBufferTrait* ldr_frame = nullptr;
  usize bundles = 0;

  std::expected<RenderPassStatistics, FrameworkError> on_hdr_render(SceneRenderPassContext& context) override {
    calls.push_back("hdr");
    hdr_frame = &context.framebuffer;
    bundles = context.bundle_storage.bundles.size();
    if (fail) return std::unexpected(*fail);
    return RenderPassStatistics{2, 0};
  }
  std::expected<RenderPassStatistics, FrameworkError> on_ldr_render(SceneRenderPassContext& context) override {
    calls.push_back("ldr");
    ldr_frame = &context.framebuffer;
    return RenderPassStatistics{3, 0};
  }
};

// User passes run on the view's HDR frame after the forward pass and on its LDR frame at the end;
// what they draw counts in the scene's statistics, and an error of one fails the scene.
TEST_F(RendererTest, UserRenderPassesDrawOnTheHdrThenTheLdrFrame) {
  Renderer renderer = make_renderer();
  renderer.set_quality_settings(bare_quality());
  auto first = std::make_shared<RecordingPass>();
  auto second = std::make_shared<RecordingPass>();
  renderer.scene_render_passes = {first, second};
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(make_cube_scene());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  EXPECT_EQ(first->calls, (std::vector<std::string>{"hdr", "ldr"}));
  EXPECT_EQ(second->calls, first->calls);
  EXPECT_EQ(first->bundles, 1u);
  const SceneRenderData* data = renderer.scene_render_data(handle);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(first->hdr_frame, data->scene_data.hdr_scene_framebuffer.get());
  EXPECT_EQ(first->ldr_frame, data->scene_data.ldr_scene_framebuffer.get());
  // The frame of the cube test plus two hooks' 2 + 3 draws.
  EXPECT_EQ(data->scene_data.statistics.geometry.draw_calls, 5u + 12u + 10u);

  second->fail = FrameworkError::custom("hook broke");
  auto failed = renderer.render_scene(handle, scenes.borrow_mut(handle), 0.0f, 0.0f);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), FrameworkError::custom("hook broke"));
  EXPECT_EQ(second->calls.back(), "hdr");
}

Resource<Texture> small_texture() {
  return *texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(2, 2), TexturePixelKind::RGBA8,
                                       std::vector<u8>(16, 200));
}

// Loaded textures become GPU textures in the update step, five a step, the rest in later steps;
// a reloaded shader is compiled again at once; cache entries go after 60 s without use.
TEST_F(RendererTest, ResourceEventsReachTheCachesFiveTexturesAStep) {
  Renderer renderer = make_renderer();
  auto tasks = std::make_shared<TaskPool>(1);
  ResourceManager manager(std::make_shared<FsResourceIo>(), tasks);
  renderer.subscribe_to_resource_events(manager);
  std::vector<Resource<Texture>> textures;
  for (int i = 0; i < 7; ++i) textures.push_back(small_texture());
  const Resource<Shader> shader = standard_widget_shader().resource;
  {
    auto state = manager.state();
    for (const auto& t : textures) state->event_broadcaster.broadcast(ResourceEvent::loaded(t.untyped));
    state->event_broadcaster.broadcast(ResourceEvent::loaded(UntypedResource::new_pending(Uuid::new_v4(),
                                                                                          ResourceKind::Embedded)));
    state->event_broadcaster.broadcast(ResourceEvent::reloaded(shader.untyped));
  }
  renderer.update_caches(0.0f);
  EXPECT_EQ(renderer.texture_cache().alive_count(), 5u);
  EXPECT_EQ(renderer.shader_cache().alive_count(), 1u);
  renderer.update_caches(0.0f);
  EXPECT_EQ(renderer.texture_cache().alive_count(), 7u);
  // An injected clock of update steps: 59 s keep the entries, the 60th second drops them.
  renderer.update_caches(59.0f);
  EXPECT_EQ(renderer.texture_cache().alive_count(), 7u);
  renderer.update_caches(1.0f);
  EXPECT_EQ(renderer.texture_cache().alive_count(), 0u);
  EXPECT_EQ(renderer.shader_cache().alive_count(), 0u);
}

// An entry used again lives 60 s from that use while the others go at their own time, and one
// made in an empty cache goes 60 s after it was made: the cache looks at its entries only when
// the earliest of them may have run out, and must still find each one then.
TEST_F(RendererTest, TextureCacheEntriesLiveSixtySecondsFromTheirLastUse) {
  TextureCache cache;
  const Resource<Texture> kept = small_texture(), left = small_texture(), late = small_texture();
  ASSERT_NE(cache.get(*server, kept.untyped), nullptr);
  ASSERT_NE(cache.get(*server, left.untyped), nullptr);
  cache.update(30.0f);
  ASSERT_NE(cache.get(*server, kept.untyped), nullptr);
  cache.update(29.5f);
  EXPECT_EQ(cache.alive_count(), 2u);
  cache.update(0.5f);
  EXPECT_TRUE(cache.contains(kept.untyped));
  EXPECT_FALSE(cache.contains(left.untyped));
  cache.update(29.0f);
  EXPECT_TRUE(cache.contains(kept.untyped));
  cache.update(1.0f);
  EXPECT_EQ(cache.alive_count(), 0u);
  ASSERT_NE(cache.get(*server, late.untyped), nullptr);
  cache.update(59.0f);
  EXPECT_TRUE(cache.contains(late.untyped));
  cache.update(1.0f);
  EXPECT_FALSE(cache.contains(late.untyped));
}

// A render target that changes size gets new targets, and the texture cache hands materials the
// new picture rather than the first one, frozen at the old size.
TEST_F(RendererTest, ResizedRenderTargetsReplaceTheCachedTexture) {
  enum class Owner { Scene, Camera };
  for (const Owner owner : {Owner::Scene, Owner::Camera}) {
    SCOPED_TRACE(owner == Owner::Scene ? "scene target" : "camera target");
    Renderer renderer = make_renderer();
    QualitySettings q;
    q.cascade_shadows.enabled = false;
    q.ambient_occlusion_enabled = false;
    ASSERT_TRUE(renderer.set_quality_settings(q).has_value());
    Resource<Texture> target = *texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(32, 16),
                                                             TexturePixelKind::RGBA8, std::vector<u8>(32 * 16 * 4, 0));
    Scene scene = make_cube_scene();
    Handle<Node> camera;
    for (auto [handle, node] : scene.graph.pool().iter_with_handles())
      if (node.cast<Camera>() != nullptr) camera = handle;
    if (owner == Owner::Scene) {
      scene.rendering_options.get_mut().render_target = target.untyped;
    } else {
      scene.graph[camera].cast<Camera>()->render_target = target.untyped;
    }
    Pool<Scene> scenes;
    const Handle<Scene> handle = scenes.spawn(std::move(scene));
    // The texture the target's container draws its final picture into.
    auto drawn_into = [&]() -> const GpuTexture* {
      SceneRenderData* data = renderer.scene_render_data(handle);
      if (data == nullptr) return nullptr;
      if (owner == Owner::Scene) return &data->scene_data.ldr_scene_framebuffer->color_attachments()[0].texture;
      auto it = data->observer_data.find(camera);
      return it == data->observer_data.end() ? nullptr : &it->second.ldr_scene_framebuffer->color_attachments()[0].texture;
    };
    for (const u32 width : {32u, 64u}) {
      {
        auto guard = target.untyped.lock();
        auto& texture = static_cast<Texture&>(guard->state.as_ok()->data.get());
        texture = *Texture::from_bytes(TextureKind::rectangle(width, 16), TexturePixelKind::RGBA8,
                                       std::vector<u8>(width * 16 * 4, 0));
      }
      ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
      const TextureRenderData* cached = renderer.texture_cache().get(*server, target.untyped);
      ASSERT_NE(cached, nullptr);
      ASSERT_NE(drawn_into(), nullptr);
      EXPECT_EQ(cached->gpu_texture, *drawn_into()) << width;
      ASSERT_NE(cached->gpu_texture->kind().as_rectangle(), nullptr);
      EXPECT_EQ(cached->gpu_texture->kind().as_rectangle()->width, width);
    }
  }
}

TEST(RendererSettings, SizesDistancesAndRadiusAreClamped) {
  QualitySettings wild;
  wild.point_shadow_map_size = 0;
  wild.spot_shadow_map_size = 1u << 20;
  wild.cascade_shadows.size = 3;
  wild.spot_shadow_precision = 7;
  wild.spot_shadows_distance = std::nanf("");
  wild.spot_shadows_fade_range = -4.0f;
  wild.point_shadows_distance = 1e30f;
  wild.ambient_occlusion_radius = -0.75f;
  const QualitySettings s = wild.clamped();
  EXPECT_EQ(s.point_shadow_map_size, 16u);
  EXPECT_EQ(s.spot_shadow_map_size, 8192u);
  EXPECT_EQ(s.cascade_shadows.size, 16u);
  EXPECT_EQ(s.spot_shadow_precision, 1u);
  EXPECT_EQ(s.spot_shadows_distance, 0.0f);
  EXPECT_EQ(s.spot_shadows_fade_range, 0.0f);
  EXPECT_EQ(s.point_shadows_distance, 100000.0f);
  EXPECT_EQ(s.ambient_occlusion_radius, 0.75f);
  wild.point_shadow_map_size = 1u << 20;
  EXPECT_EQ(wild.clamped().point_shadow_map_size, 2048u);
}

}  // namespace
}  // namespace torvu
