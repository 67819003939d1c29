/*
 * Checks cascaded sun shadows at three levels: the pure split and light-view maths, CsmRenderer on
 * its own, and whole frames through Renderer. The renderer tests share CascadeRig, which holds a
 * scene, an observer and the caches of one render, so a test changes the scene, updates it,
 * renders again and reads the draw count to learn which cascades were kept. Depths read back from
 * the maps confirm what those counts suggest. The frame tests compare pictures instead, with
 * cascades on and off or with differently lit scenes.
 */
#include "torvu-impl/renderer/shadow/csm.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "../render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/built_in_shader.hpp"

namespace torvu::csm_test {
namespace {

// Four distances bound three cascades: the first is the view's near plane and entry i + 1 ends
// cascade i. Relative options are fractions of the far plane, so 0.25 of 100 gives 25, while
// absolute ones replace the far plane altogether, and the last case ends at 30.
TEST(CascadeSplits, RelativeAndAbsoluteDistances) {
  ObserverView view;
  view.z_near = 0.1f;
  view.z_far = 100.0f;
  struct Case {
    FrustumSplitOptions options;
    std::array<f32, 4> expected;
  };
  for (const Case& c : {Case{FrustumSplitOptions::relative({0.25f, 0.5f, 1.0f}), {0.1f, 25.0f, 50.0f, 100.0f}},
                        Case{FrustumSplitOptions::absolute({10.0f, 10.0f, 30.0f}), {0.1f, 10.0f, 10.0f, 30.0f}},
                        // Distances are taken as given, unsorted.
                        Case{FrustumSplitOptions::absolute({40.0f, 20.0f, 30.0f}), {0.1f, 40.0f, 20.0f, 30.0f}}}) {
    const auto d = cascade_split_distances(view, c.options);
    for (usize i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d[i], c.expected[i]) << i;
  }
}

// The corners of the box [lo, hi].
std::array<glm::vec3, 8> box_corners(glm::vec3 lo, glm::vec3 hi) {
  std::array<glm::vec3, 8> c;
  // Bit 0 of i picks x, bit 1 y and bit 2 z: i = 5 (binary 101) gives hi.x, lo.y, hi.z.
  for (usize i = 0; i < 8; ++i) c[i] = glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  return c;
}

// Takes a world position to normalised device coordinates of the light's view, where the visible
// range is -1 to 1 on each axis and a smaller z is nearer the light.
glm::vec3 project(const CascadeLightView& v, glm::vec3 p) {
  const glm::vec4 clip = v.projection * v.view * glm::vec4(p, 1.0f);
  return glm::vec3(clip) / clip.w;
}

TEST(CascadeLightView, BoxFitsAndDepthGrowsAwayFromTheLight) {
  const auto corners = box_corners({-3, -1, 2}, {5, 4, 9});
  // The arguments after the corners are the direction towards the light, a side axis at right
  // angles to it, and the margin by which the depth range reaches beyond the box towards the
  // light.
  const CascadeLightView v = fit_cascade_light_view(corners, glm::vec3(0, 1, 0), glm::vec3(0, 0, 1), 50.0f);
  for (const glm::vec3& c : corners) {
    const glm::vec3 ndc = project(v, c);
    for (usize k = 0; k < 3; ++k) {
      // Corners that define the box may land right on -1 or 1, so a small tolerance takes up the
      // rounding.
      EXPECT_GE(ndc[k], -1.0f - 1e-4f) << k;
      EXPECT_LE(ndc[k], 1.0f + 1e-4f) << k;
    }
  }
  // The sun shines down (-Y): the higher point is nearer, and a caster above the slice, within
  // the margin, still lies inside the depth range.
  const f32 top = project(v, {1, 4, 5}).z;
  const f32 bottom = project(v, {1, -1, 5}).z;
  // The box ends at y = 4 and the margin is 50. A caster at 40 is 36 above it and stays in range;
  // the point at 60 is 56 above it and falls before the near plane, below -1.
  const f32 caster = project(v, {1, 40, 5}).z;
  EXPECT_LT(top, bottom);
  EXPECT_GT(caster, -1.0f);
  EXPECT_LT(caster, top);
  EXPECT_LT(project(v, {1, 60, 5}).z, -1.0f);
}

TEST(CascadeLightView, TiltedLightKeepsOneHandedness) {
  // A light leaning over: the point further along the light's own up stays nearer in depth, and
  // the side axis maps to screen up as with any right-handed look-at.
  const glm::vec3 up = glm::normalize(glm::vec3(1, 2, 0.5f));
  // The cross product with the x axis is at right angles to up, as the fit needs, and is not zero
  // because up does not lie along x. Its length is the sine of the angle between the two, hence
  // the normalising.
  const glm::vec3 side = glm::normalize(glm::cross(up, glm::vec3(1, 0, 0)));
  const auto corners = box_corners({-2, -2, -2}, {2, 2, 2});
  const CascadeLightView v = fit_cascade_light_view(corners, up, side, 10.0f);
  // Up and side have unit length, so points 1.5 along them stay inside the box of half size 2 and
  // both projections lie within the fitted range.
  EXPECT_LT(project(v, up * 1.5f).z, project(v, -up * 1.5f).z);
  EXPECT_GT(project(v, side * 1.5f).y, project(v, -side * 1.5f).y);
}

class CsmRendererTest : public test::GlTest {};

TEST_F(CsmRendererTest, PrecisionChoosesTheDepthFormat) {
  for (const auto& [precision, kind] : {std::pair<u8, PixelKind>{0, PixelKind::D16}, {1, PixelKind::D32F}}) {
    auto csm = CsmRenderer::create(*server, 32, precision);
    ASSERT_TRUE(csm.has_value());
    // One array of three layers, cascade i drawing into layer i.
    EXPECT_EQ(csm->cascade_layers()->pixel_kind(), kind);
    EXPECT_EQ(csm->cascade_layers()->kind(), GpuTextureKind::rectangle_array(32, 32, 3));
    for (usize i = 0; i < CsmRenderer::kCascadeCount; ++i) {
      const CsmCascade& cascade = csm->cascades()[i];
      // The cascades share one texture, so the layer of the depth attachment is the one thing that
      // keeps their drawings apart.
      EXPECT_EQ(cascade.texture(), csm->cascade_layers());
      EXPECT_EQ(cascade.frame_buffer->depth_attachment()->layer, i);
      EXPECT_TRUE(cascade.frame_buffer->color_attachments().empty());
    }
  }
}

// The quaternion takes w first, so the default (1, 0, 0, 0) is no rotation.
Transform placed(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  return TransformBuilder().with_local_position(position).with_local_rotation(rotation).build();
}

// A cube standing on a ground slab, a camera looking at it from the front and above, a sun from
// above and to the side.
Scene make_shadow_scene(u32 width, u32 height,
                        CsmOptions csm = CsmOptions{FrustumSplitOptions::absolute({4.0f, 8.0f, 20.0f}), 0.0005f}) {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{40, 40, 50, 255};
  const Surface cube = Surface::make_default();
  // The size is baked into the vertices, not set on the node. The slab is 0.2 thick and centred at
  // y = -0.6, so its top lies at -0.5, where the underside of the unit cube at the origin is.
  const Surface ground(SurfaceResource::new_embedded(make_cube(glm::scale(glm::mat4(1.0f), glm::vec3(12, 0.2f, 12)))),
                       cube.material.get());
  MeshBuilder(BaseBuilder().with_name("Ground").with_local_transform(placed({0, -0.6f, 0})))
      .with_surfaces({ground})
      .build(scene.graph);
  MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(placed({0, 0, 0}))).with_surfaces({cube}).build(scene.graph);
  // A turn of 0.5 radians about x tips the view from +Z downwards. From height 2.5 and z = -4.5
  // the line of sight falls by 4.5 * tan(0.5), about 2.46, and so meets z = 0 close to the cube's
  // centre.
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    placed({0, 2.5f, -4.5f}, glm::quat(glm::vec3(0.5f, 0.0f, 0.0f)))))
      .build(scene.graph);
  // The rotation leans the light's local up axis, which is the direction towards the sun, away
  // from the vertical, so the cube's shadow falls beside it.
  DirectionalLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Sun").with_local_transform(
                              placed({0, 5, 0}, glm::quat(glm::vec3(-0.5f, 0.0f, 0.6f))))))
      .with_csm_options(csm)
      .build(scene.graph);
  // Carries the local transforms into the global ones, which callers read from the returned scene
  // without another update.
  scene.update(glm::vec2(width, height), 0.0f, {});
  return scene;
}

// The lowest and highest depth of a 32-bit float cascade; none when the context cannot read depth.
std::optional<std::pair<f32, f32>> depth_range(const CsmCascade& cascade) {
  auto bytes = cascade.frame_buffer->read_pixels(ReadTarget::depth());
  if (!bytes || bytes->empty()) return std::nullopt;
  // Starts inverted, highest value as the lowest and the reverse, so that the first depth read
  // replaces both ends.
  std::pair<f32, f32> range{1.0f, 0.0f};
  // Takes four bytes per texel, which holds for maps created with precision 1 only; 16-bit depths
  // would be read as nonsense. The bound leaves out an incomplete group at the end.
  for (usize i = 0; i + 4 <= bytes->size(); i += 4) {
    f32 v = 0.0f;
    // Copies the bytes because a byte buffer may not be read through a float pointer.
    std::memcpy(&v, bytes->data() + i, 4);
    range.first = std::min(range.first, v);
    range.second = std::max(range.second, v);
  }
  return range;
}

// The shadow scene with a cascade renderer and the caches and memory a render needs, seen from the
// scene's camera.
struct CascadeRig {
  static constexpr u32 kW = 64, kH = 36;
  Scene scene;
  CsmRenderer csm;
  RendererResources resources;
  GeometryCache geometry;
  ShaderCache shaders;
  TextureCache textures;
  UniformMemoryAllocator allocator{65536, 256};
  DynamicSurfaceCache dynamic;
  Observer observer;

  // Members are initialised in the order of their declaration, so the scene exists before the body
  // looks for its camera. Precision 1 gives the 32-bit depths that depth_range expects, and
  // value() throws when the context cannot create the renderer or its resources.
  CascadeRig(GraphicsServer& server, usize size, CsmOptions options = CsmOptions{
                                                     FrustumSplitOptions::absolute({4.0f, 8.0f, 20.0f}), 0.0005f})
      : scene(make_shadow_scene(kW, kH, options)),
        csm(CsmRenderer::create(server, size, 1).value()),
        resources(RendererResources::create(server).value()) {
    for (auto [handle, node] : scene.graph.pool().iter_with_handles()) {
      if (const Camera* c = node.cast<Camera>()) observer = Observer::from_camera(*c, handle, glm::vec2(kW, kH));
    }
  }
  // Collects the lights from the graph anew at each call. A test that keeps a LightSource holds a
  // copy, which it can alter to stand for another light without touching the scene.
  std::vector<LightSource> lights() {
    return RenderDataBundleStorage::from_graph(scene.graph, BitMask::all(), observer.position, "GBuffer", true, 0.0f,
                                               dynamic)
        .light_sources;
  }
  // Gives the first node of that name, or a default handle when there is none.
  Handle<Node> find(std::string_view name) const {
    for (auto [handle, node] : scene.graph.pool().iter_with_handles()) {
      if (node.base().name().as_str() == name) return handle;
    }
    return {};
  }
  auto render(GraphicsServer& server, const LightSource& light) {
    // Starts each render with an empty allocator, so that tests which render many times over do
    // not pile up uniform memory.
    allocator.clear();
    return csm.render({server, scene.graph, light, observer, geometry, shaders, textures, resources, allocator, dynamic,
                       glm::vec2(kW, kH), 0.0f});
  }
};

TEST_F(CsmRendererTest, CascadesCoverTheirSlicesAndOtherLightsDrawNothing) {
  CascadeRig rig(*server, 64);
  const std::vector<LightSource> lights = rig.lights();
  ASSERT_EQ(lights.size(), 1u);
  const LightSource sun = lights[0];
  // The lamp differs from the sun in its kind alone, so a render without draws can be due to
  // nothing else.
  LightSource lamp = sun;
  lamp.kind.value = LightSourceKind::Point{5.0f, 0.0f};

  auto none = rig.render(*server, lamp);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->draw_calls, 0u);

  auto drawn = rig.render(*server, sun);
  ASSERT_TRUE(drawn.has_value()) << drawn.error().to_string();
  // Three is the least that gives each cascade one draw; how many more there are depends on which
  // casters reach which slice.
  EXPECT_GE(drawn->draw_calls, 3u);
  const std::array<f32, 3> fars{4.0f, 8.0f, 20.0f};
  for (usize i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rig.csm.cascades()[i].far_distance, fars[i]);
  // Every cascade has casters somewhere, and the cleared depth 1 where nothing was drawn.
  for (const CsmCascade& cascade : rig.csm.cascades()) {
    const auto range = depth_range(cascade);
    // The skip leaves the whole test, not just this cascade, so it comes after the checks that
    // need no depth.
    if (!range) GTEST_SKIP() << "depth cannot be read back on this context";
    EXPECT_LT(range->first, 1.0f);
    EXPECT_FLOAT_EQ(range->second, 1.0f);
  }
}

TEST_F(CsmRendererTest, EachSunKeepsItsCascadesUntilItsSlicesOrCastersChange) {
  CascadeRig rig(*server, 64);
  const Handle<Node> cube = rig.find("Cube");
  ASSERT_EQ(rig.lights().size(), 1u);
  const LightSource sun = rig.lights()[0];
  LightSource moon = sun;
  // Cascades are kept per light handle, so a handle of its own gives the moon a set beside the
  // sun's, and its other direction gives that set different maps.
  moon.handle = Handle<Node>(sun.handle.index() + 100, 1);
  moon.up_vector = glm::normalize(glm::vec3(0.3f, 1.0f, -0.2f));
  CsmRenderer& csm = rig.csm;
  const auto run = [&](const LightSource& light) {
    auto drawn = rig.render(*server, light);
    EXPECT_TRUE(drawn.has_value());
    // A failed render reports 999, so it cannot pass for the zero draws of a kept set; the
    // expectation above has already recorded the failure.
    return drawn ? drawn->draw_calls : usize{999};
  };
  EXPECT_GE(run(sun), 3u);
  const GpuTexture sun_map = csm.cascades()[0].texture();
  const auto sun_depth = depth_range(csm.cascades()[0]);
  EXPECT_GE(run(moon), 3u);
  EXPECT_EQ(csm.light_set_count(), 2u);
  // cascades() shows the set of the light rendered last, so the same index now leads to the moon's
  // texture.
  EXPECT_NE(csm.cascades()[0].texture(), sun_map);

  // Nothing moved: the sun's own maps are shown again without a draw.
  EXPECT_EQ(run(sun), 0u);
  EXPECT_EQ(csm.cascades()[0].texture(), sun_map);
  if (sun_depth) {
    EXPECT_EQ(depth_range(csm.cascades()[0]), sun_depth);
  }
  EXPECT_EQ(run(moon), 0u);

  // A caster moved: the sun's cascades that see it are drawn again.
  rig.scene.graph[cube].base_mut().local_transform_mut().set_position(glm::vec3(0.5f, 0.0f, 0.5f));
  rig.scene.update(glm::vec2(CascadeRig::kW, CascadeRig::kH), 0.0f, {});
  // One draw is enough here, unlike the three after a view change, because cascades that do not
  // see the cube may be kept.
  EXPECT_GE(run(sun), 1u);

  // The view moved: its slices move, and every cascade is drawn.
  Observer& observer = rig.observer;
  // Translating on the right of the view matrix shifts the world by 0.3 along x, as if the camera
  // had moved the other way. The combined matrix is a stored product and has to be rebuilt with
  // it, or the two would describe different views.
  observer.position.view_matrix = glm::translate(observer.position.view_matrix, glm::vec3(0.3f, 0.0f, 0.0f));
  observer.position.view_projection_matrix = observer.position.projection_matrix * observer.position.view_matrix;
  EXPECT_GE(run(sun), 3u);

  // A sun not drawn for long gives its maps back.
  for (u64 i = 0; i <= CsmRenderer::kIdleRendersBeforeFree; ++i) (void)run(sun);
  EXPECT_EQ(csm.light_set_count(), 1u);
}

// A caster that drifts by less than a texel and the bias keeps the cascades as they were drawn
// (the picture differs by less than the map can show); a sun without a bias takes no drift.
TEST_F(CsmRendererTest, CascadesAreKeptWhileTheirCastersDriftLessThanATexelAndTheBias) {
  CascadeRig rig(*server, 64);
  const Handle<Node> cube = rig.find("Cube");
  ASSERT_EQ(rig.lights().size(), 1u);
  const LightSource sun = rig.lights()[0];
  LightSource unbiased = sun;
  // With a handle of its own the unbiased light keeps a separate set, so the two can be rendered
  // in turn at the same cube position without one replacing the other's maps.
  unbiased.handle = Handle<Node>(sun.handle.index() + 100, 1);
  std::get<LightSourceKind::Directional>(unbiased.kind.value).csm_options.shadow_bias = 0.0f;
  const glm::vec3 start = rig.scene.graph[cube].base().local_transform().position().get();
  // Offsets count from the starting place and do not add up from call to call. The update has to
  // come between the move and the render for the new place to reach the global transform.
  const auto run_at = [&](const LightSource& light, glm::vec3 offset) {
    rig.scene.graph[cube].base_mut().local_transform_mut().set_position(start + offset);
    rig.scene.update(glm::vec2(CascadeRig::kW, CascadeRig::kH), 0.0f, {});
    auto drawn = rig.render(*server, light);
    EXPECT_TRUE(drawn.has_value());
    return drawn ? drawn->draw_calls : usize{999};
  };
  EXPECT_GE(run_at(sun, {}), 3u);
  EXPECT_GE(run_at(unbiased, {}), 3u);
  // Both lights were drawn with the cube at its start, so they now meet the same drift of 0.002:
  // the sun's bias absorbs it, while zero bias leaves no room for it.
  EXPECT_EQ(run_at(sun, {0.002f, 0.0f, 0.0f}), 0u);
  EXPECT_GE(run_at(unbiased, {0.002f, 0.0f, 0.0f}), 1u);
  EXPECT_GE(run_at(sun, {0.5f, 0.0f, 0.0f}), 1u);
}

// A caster of a few centimetres far off moves every frame: the far cascade, whose texels are
// wider than twice its size, leaves it out and is kept; one of the cube's size is drawn again.
TEST_F(CsmRendererTest, AFarCascadeIsKeptWhileOnlyACasterUnderItsTexelsMoves) {
  for (const auto& [size, redrawn] : {std::pair{0.05f, false}, std::pair{1.0f, true}}) {
    CascadeRig rig(*server, 256);
    const Surface cube = Surface::make_default();
    const Surface small(SurfaceResource::new_embedded(make_cube(glm::scale(glm::mat4(1.0f), glm::vec3(size)))),
                        cube.material.get());
    // The camera looks down by 0.5 radians, which puts this point about 15.7 along its view,
    // within the third slice from 8 to 20. Raising it by 1.8 in all brings that to about 14.8, so
    // it never leaves the slice.
    const glm::vec3 start(0.0f, 0.0f, 12.0f);
    const Handle<Node> mover = MeshBuilder(BaseBuilder().with_name("Mover").with_local_transform(placed(start)))
                                   .with_surfaces({small})
                                   .build(rig.scene.graph);
    rig.scene.update(glm::vec2(CascadeRig::kW, CascadeRig::kH), 0.0f, {});
    const LightSource sun = rig.lights().at(0);
    ASSERT_TRUE(rig.render(*server, sun).has_value());
    // Read after the first render, which draws the cascade in either case, so the difference below
    // counts the redraws caused by the mover alone.
    const u64 far_drawings = rig.csm.cascades()[2].drawings;
    for (int step = 1; step <= 3; ++step) {
      rig.scene.graph[mover].base_mut().local_transform_mut().set_position(start +
                                                                           glm::vec3(0.0f, 0.6f * step, 0.0f));
      rig.scene.update(glm::vec2(CascadeRig::kW, CascadeRig::kH), 0.0f, {});
      ASSERT_TRUE(rig.render(*server, sun).has_value());
    }
    EXPECT_EQ(rig.csm.cascades()[2].drawings - far_drawings, redrawn ? 3u : 0u) << "caster of " << size;
  }
}

// A cascade copied out as a texture of its own holds its layer's depths, and follows the layer
// when the cascade is drawn again (not before: a kept cascade is not copied twice).
TEST_F(CsmRendererTest, CascadeCopiesHoldTheirLayerAndFollowItsDrawings) {
  CascadeRig rig(*server, 64);
  const Handle<Node> cube = rig.find("Cube");
  const LightSource sun = rig.lights().at(0);
  ASSERT_TRUE(rig.render(*server, sun).has_value());
  // Reads a texture through a temporary frame buffer with depth alone attached, since the copies
  // have no frame buffer of their own here.
  const auto depths = [&](const GpuTexture& texture) {
    auto frame_buffer = server->create_frame_buffer(Attachment::depth(texture), {});
    EXPECT_TRUE(frame_buffer.has_value());
    return frame_buffer ? (*frame_buffer)->read_pixels(ReadTarget::depth()) : std::nullopt;
  };
  std::array<GpuTexture, CsmRenderer::kCascadeCount> copies;
  for (usize i = 0; i < CsmRenderer::kCascadeCount; ++i) {
    auto copy = rig.csm.cascade_texture(*server, i);
    ASSERT_TRUE(copy.has_value()) << copy.error().to_string();
    EXPECT_EQ((*copy)->kind(), GpuTextureKind::rectangle(64, 64));
    const auto layer = rig.csm.cascades()[i].frame_buffer->read_pixels(ReadTarget::depth());
    if (!layer) GTEST_SKIP() << "depth cannot be read back on this context";
    EXPECT_EQ(depths(*copy), layer) << i;
    copies[i] = *copy;
  }
  // Two cascades with equal depths would hide a copy taken from the wrong layer, so they must
  // differ.
  EXPECT_NE(depths(copies[0]), depths(copies[1]));

  rig.scene.graph[cube].base_mut().local_transform_mut().set_position(glm::vec3(0.8f, 0.0f, 0.8f));
  rig.scene.update(glm::vec2(CascadeRig::kW, CascadeRig::kH), 0.0f, {});
  ASSERT_GE(rig.render(*server, sun).value().draw_calls, 1u);
  for (usize i = 0; i < CsmRenderer::kCascadeCount; ++i) {
    auto copy = rig.csm.cascade_texture(*server, i);
    ASSERT_TRUE(copy.has_value());
    // The copy is refreshed in place: the same texture comes back, so whoever holds it sees the
    // new depths, which the next line compares with the layer.
    EXPECT_EQ(*copy, copies[i]);
    EXPECT_EQ(depths(*copy), rig.csm.cascades()[i].frame_buffer->read_pixels(ReadTarget::depth())) << i;
  }
}

TEST_F(CsmRendererTest, ThinSliceStillDrawsItsCasters) {
  // The second slice starts and ends at 5, which would leave it without any depth.
  CascadeRig rig(*server, 32, CsmOptions{FrustumSplitOptions::absolute({5.0f, 5.0f, 20.0f}), 0.0005f});
  const std::vector<LightSource> lights = rig.lights();
  ASSERT_EQ(lights.size(), 1u);
  auto drawn = rig.render(*server, lights[0]);
  ASSERT_TRUE(drawn.has_value());
  const CsmCascade& thin = rig.csm.cascades()[1];
  // The renderer moves the far end of an empty slice out by less than 0.0001, enough to give it a
  // volume to fit a light view around.
  EXPECT_GT(thin.far_distance, 5.0f);
  EXPECT_LT(thin.far_distance, 5.0f + 1e-4f);
  const auto range = depth_range(thin);
  if (!range) GTEST_SKIP() << "depth cannot be read back on this context";
  EXPECT_LT(range->first, 1.0f);
}

class CsmFrameTest : public CsmRendererTest {};

TEST_F(CsmFrameTest, CubeCastsItsShadowOnTheGround) {
  constexpr u32 kW = 160, kH = 90;
  auto renderer = Renderer::create(server, {kW, kH});
  ASSERT_TRUE(renderer.has_value());
  QualitySettings q;
  // Edge smoothing, soft shadows and ambient occlusion would change pixels of their own accord;
  // without them the pictures differ by the cascades.
  q.fxaa_enabled = false;
  q.cascade_shadows.size = 256;
  q.cascade_shadows.soft_shadows = false;
  q.ambient_occlusion_enabled = false;
  ASSERT_TRUE(renderer->set_quality_settings(q).has_value());
  GpuFrameBuffer screen = test::redirect_frames(*server, *renderer, kW, kH);
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(make_shadow_scene(kW, kH));
  ASSERT_TRUE(renderer->render_frame(scenes, 0.0f, false).has_value());
  EXPECT_EQ(renderer->scene_render_data(handle)->scene_data.statistics.lighting.directional_shadow_maps, 1u);
  const test::Picture with_shadow = test::read_picture(*screen, 0, kW, kH);
  EXPECT_EQ(test::compare_with_golden(with_shadow, "cube_cascaded_shadow"), "");

  // Without cascades the same frame is lighter on the ground beside the cube.
  q.cascade_shadows.enabled = false;
  ASSERT_TRUE(renderer->set_quality_settings(q).has_value());
  ASSERT_TRUE(renderer->render_frame(scenes, 0.0f, false).has_value());
  const test::Picture without = test::read_picture(*screen, 0, kW, kH);
  usize darker = 0;
  for (usize i = 0; i < with_shadow.rgba.size(); i += 4) {
    // Steps over whole RGBA pixels and compares red alone. The 12 levels of slack keep small
    // differences out of the count, which has to exceed 160 * 90 / 200 = 72 pixels.
    if (int(with_shadow.rgba[i]) + 12 < int(without.rgba[i])) ++darker;
  }
  EXPECT_GT(darker, static_cast<usize>(kW * kH / 200));
}

// The first sun is lit in the ambient pass, a second one in a pass of its own: two equal suns
// light every pixel, in each cascade, in shadow and out, as one sun of twice the intensity.
TEST_F(CsmFrameTest, TwoEqualSunsLightAsOneOfTwiceTheIntensity) {
  constexpr u32 kW = 160, kH = 90;
  // Renders one frame with 0, 1 or 2 suns in a renderer of its own, so nothing is kept from one
  // picture to the next. Zero suns means a sun of no intensity: it is still in the scene, which is
  // why the statistics count 1 for it.
  const auto frame = [&](u32 suns, f32 intensity) {
    auto renderer = Renderer::create(server, {kW, kH});
    EXPECT_TRUE(renderer.has_value());
    QualitySettings q;
    q.fxaa_enabled = false;
    q.cascade_shadows.size = 256;
    q.ambient_occlusion_enabled = false;
    EXPECT_TRUE(renderer->set_quality_settings(q).has_value());
    GpuFrameBuffer screen = test::redirect_frames(*server, *renderer, kW, kH);
    // Splits at 3.5 and 5.5 lie close to the camera, so the ground in view crosses from one
    // cascade to the next.
    Scene scene = make_shadow_scene(kW, kH, CsmOptions{FrustumSplitOptions::absolute({3.5f, 5.5f, 30.0f}), 0.0005f});
    Handle<Node> sun;
    for (auto [handle, node] : scene.graph.pool().iter_with_handles())
      if (node.cast<DirectionalLight>() != nullptr) sun = handle;
    // Taken from the first sun before the second is built, so both shine from exactly the same
    // direction.
    const Transform at = scene.graph.try_get_node(sun).value()->base().local_transform();
    scene.graph.try_get_as_mut<DirectionalLight>(sun)->base_light.intensity.get_mut() = intensity;
    if (suns == 0) scene.graph.try_get_as_mut<DirectionalLight>(sun)->base_light.intensity.get_mut() = 0.0f;
    if (suns == 2) {
      DirectionalLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Second sun").with_local_transform(at))
                                  .with_intensity(intensity))
          .with_csm_options(CsmOptions{FrustumSplitOptions::absolute({3.5f, 5.5f, 30.0f}), 0.0005f})
          .build(scene.graph);
    }
    scene.update(glm::vec2(kW, kH), 0.0f, {});
    Pool<Scene> scenes;
    const Handle<Scene> handle = scenes.spawn(std::move(scene));
    EXPECT_TRUE(renderer->render_frame(scenes, 0.0f, false).has_value());
    EXPECT_EQ(renderer->scene_render_data(handle)->scene_data.statistics.lighting.directional_lights, suns == 2 ? 2u : 1u);
    return test::read_picture(*screen, 0, kW, kH);
  };
  const test::Picture two = frame(2, 1.0f);
  const test::Picture doubled = frame(1, 2.0f);
  const test::Picture unlit = frame(0, 0.0f);
  usize apart = 0, sunlit = 0;
  // Goes through single bytes, not pixels, so each channel counts for itself. A difference of up
  // to 3 is left to rounding, as two passes round separately where one does so once.
  for (usize i = 0; i < two.rgba.size(); ++i) {
    apart += std::abs(int(two.rgba[i]) - int(doubled.rgba[i])) > 3 ? 1 : 0;
    sunlit += int(doubled.rgba[i]) > int(unlit.rgba[i]) + 20 ? 1 : 0;
  }
  EXPECT_EQ(apart, 0u);
  // Guards against agreement between pictures that are both dark: more than 3600 channel values
  // must be clearly brighter than without the sun.
  EXPECT_GT(sunlit, static_cast<usize>(kW * kH / 4));
}

// Forward-drawn objects with the viewmodel shader read the same cascades as the deferred sun: in
// the open they keep the sunlight they have without cascades, under an occluder they lose it.
TEST_F(CsmFrameTest, ForwardViewmodelObjectsAreLitInTheOpenAndShadowedUnderAnOccluder) {
  constexpr u32 kW = 160, kH = 90;
  auto renderer = Renderer::create(server, {kW, kH});
  ASSERT_TRUE(renderer.has_value());
  QualitySettings q;
  q.fxaa_enabled = false;
  q.cascade_shadows.size = 512;
  q.ambient_occlusion_enabled = false;
  GpuFrameBuffer screen = test::redirect_frames(*server, *renderer, kW, kH);
  Scene scene =
      make_shadow_scene(kW, kH, CsmOptions{FrustumSplitOptions::absolute({15.0f, 50.0f, 100.0f}), 0.00025f});
  glm::vec3 towards_sun(0.0f);
  glm::mat4 view_projection(1.0f);
  for (auto [handle, node] : scene.graph.pool().iter_with_handles()) {
    // Column 1 of the global transform is the light's up axis in world space, and it is normalised
    // because a transform may carry scale.
    if (node.cast<DirectionalLight>() != nullptr)
      towards_sun = glm::normalize(glm::vec3(node.base().global_transform()[1]));
    if (const Camera* c = node.cast<Camera>())
      view_projection = Observer::from_camera(*c, handle, glm::vec2(kW, kH)).position.view_projection_matrix;
  }
  Material material = Material::from_shader(viewmodel_pbr_shader());
  // The material carries its own sun direction, so it has to match the light in the scene, or the
  // boxes would be lit from one side and shadowed from another.
  material.set_property("sunDirection", MaterialProperty(towards_sun));
  material.set_property("metallicFactor", MaterialProperty(0.0f));
  const UntypedResource shared = Resource<Material>::new_embedded(std::move(material)).untyped;
  const Surface box(SurfaceResource::new_embedded(make_cube(glm::scale(glm::mat4(1.0f), glm::vec3(0.6f)))),
                    shared);
  const glm::vec3 open(1.8f, -0.2f, -0.5f), shaded(-1.5f, -0.2f, 1.0f);
  for (const glm::vec3& at : {open, shaded}) {
    // The boxes cast no shadow, so they cannot darken themselves or each other, and what takes the
    // light from the second one is the slab.
    MeshBuilder(BaseBuilder().with_name("Forward").with_local_transform(placed(at)).with_cast_shadows(false))
        .with_surfaces({box})
        .with_render_path(RenderPath::Forward)
        .build(scene.graph);
  }
  // A slab high up between the sun and the second box, out of the camera's view.
  const Surface slab(
      SurfaceResource::new_embedded(make_cube(glm::scale(glm::mat4(1.0f), glm::vec3(1.5f, 0.1f, 1.5f)))),
      Surface::make_default().material.get());
  // Placed 5 units from the box along the direction towards the sun, so the ray from the box's
  // centre to the light passes through the middle of the slab.
  MeshBuilder(BaseBuilder().with_name("Slab").with_local_transform(placed(shaded + towards_sun * 5.0f)))
      .with_surfaces({slab})
      .build(scene.graph);
  scene.update(glm::vec2(kW, kH), 0.0f, {});
  Pool<Scene> scenes;
  scenes.spawn(std::move(scene));

  // The mean red of the 3 x 3 pixels at the centre of a box; -1 when it is not in the picture.
  const auto brightness = [&](const test::Picture& picture, glm::vec3 at) {
    const glm::vec4 clip = view_projection * glm::vec4(at, 1.0f);
    // Maps -1..1 to pixels, with y turned over because picture rows count from the top: the middle
    // of the view lands at (80, 45).
    const f32 x = (clip.x / clip.w * 0.5f + 0.5f) * kW, y = (0.5f - clip.y / clip.w * 0.5f) * kH;
    // Keeps one pixel clear of each border for the 3 x 3 block. Written as a negation, it also
    // turns away a NaN, for which the comparisons are false.
    if (!(x >= 1.0f && x < kW - 1.0f && y >= 1.0f && y < kH - 1.0f)) return -1.0;
    int sum = 0;
    for (u32 dy = 0; dy < 3; ++dy)
      for (u32 dx = 0; dx < 3; ++dx)
        sum += picture.at(static_cast<u32>(x) + dx - 1, static_cast<u32>(y) + dy - 1)[0];
    return sum / 9.0;
  };
  // Renders the same scene with cascades switched on or off. The settings are applied again at
  // each call, as changing q by itself does not reach the renderer.
  const auto frame = [&](bool cascades, const std::string& name) {
    q.cascade_shadows.enabled = cascades;
    EXPECT_TRUE(renderer->set_quality_settings(q).has_value());
    EXPECT_TRUE(renderer->render_frame(scenes, 0.0f, false).has_value());
    test::Picture picture = test::read_picture(*screen, 0, kW, kH);
    EXPECT_EQ(test::write_picture(picture, name), "");
    return picture;
  };
  const test::Picture with = frame(true, "forward_viewmodel_cascades");
  const test::Picture without = frame(false, "forward_viewmodel_no_cascades");
  const double open_lit = brightness(without, open), shaded_lit = brightness(without, shaded);
  // Both boxes must be in view and well lit without cascades, or the ratios below would mean
  // little. From a level of 100, the open box has to stay above 85 and the shaded one to fall
  // below 60.
  ASSERT_GT(open_lit, 60.0);
  ASSERT_GT(shaded_lit, 60.0);
  EXPECT_GT(brightness(with, open), 0.85 * open_lit);
  EXPECT_LT(brightness(with, shaded), 0.6 * shaded_lit);
}

}  // namespace
}  // namespace torvu::csm_test
