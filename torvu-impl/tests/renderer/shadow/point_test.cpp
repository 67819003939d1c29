#include "torvu-impl/renderer/shadow/point.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "../render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/light.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/shadow/spot.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace torvu::point_shadow_test {
namespace {

// Where OpenGL's cube-map look-up finds direction d: the face of its major axis and (s, t) on it.
struct CubeTexel {
  CubeMapFace face;
  f32 s, t;
};
CubeTexel gl_cube_lookup(glm::vec3 d) {
  const glm::vec3 a = glm::abs(d);
  f32 sc = 0, tc = 0, ma = 0;
  CubeMapFace face{};
  if (a.x >= a.y && a.x >= a.z) {
    face = d.x > 0 ? CubeMapFace::PositiveX : CubeMapFace::NegativeX;
    sc = d.x > 0 ? -d.z : d.z;
    tc = -d.y;
    ma = a.x;
  } else if (a.y >= a.z) {
    face = d.y > 0 ? CubeMapFace::PositiveY : CubeMapFace::NegativeY;
    sc = d.x;
    tc = d.y > 0 ? d.z : -d.z;
    ma = a.y;
  } else {
    face = d.z > 0 ? CubeMapFace::PositiveZ : CubeMapFace::NegativeZ;
    sc = d.z > 0 ? d.x : -d.x;
    tc = -d.y;
    ma = a.z;
  }
  return {face, 0.5f * (sc / ma + 1.0f), 0.5f * (tc / ma + 1.0f)};
}

TEST(PointShadowRules, FacesDrawWhereTheCubeLookUpReads) {
  const glm::vec3 eye(1, -2, 3);
  const glm::mat4 projection = point_shadow_projection(10.0f);
  // Off-centre directions catch a face drawn mirrored or turned.
  const glm::vec3 offsets[] = {{0.3f, 0.2f, 0.1f}, {-0.25f, 0.1f, -0.3f}, {0.1f, -0.35f, 0.2f}};
  for (const CubeFaceView& face : cube_face_views()) {
    for (const glm::vec3& offset : offsets) {
      const glm::vec3 d = face.look * 2.0f + offset * (glm::vec3(1.0f) - glm::abs(face.look));
      const CubeTexel expected = gl_cube_lookup(d);
      ASSERT_EQ(expected.face, face.face);
      const glm::vec4 clip = projection * cube_face_view_matrix(eye, face) * glm::vec4(eye + d, 1.0f);
      SCOPED_TRACE(cube_map_face_name(face.face));
      EXPECT_NEAR(clip.x / clip.w * 0.5f + 0.5f, expected.s, 1e-5f);
      EXPECT_NEAR(clip.y / clip.w * 0.5f + 0.5f, expected.t, 1e-5f);
    }
  }
  // The far plane is the light's radius.
  const glm::vec4 far = projection * glm::vec4(0, 0, -10, 1);
  EXPECT_NEAR(far.z / far.w, 1.0f, 1e-5f);
}

TEST(PointShadowRules, RangeIsRadiusTimesLargestScale) {
  struct Case {
    glm::vec3 scale;
    f32 range;
  };
  for (const Case& c :
       {Case{{1, 3, 1}, 6.0f}, Case{{1, 1, 1}, 2.0f}, Case{{0.5f, std::nanf(""), 0.25f}, 1.0f},
        Case{{std::nanf(""), std::nanf(""), std::nanf("")}, 0.0f}}) {
    LightSource light;
    light.kind.value = LightSourceKind::Point{2.0f, 0.0f};
    light.scale = c.scale;
    EXPECT_FLOAT_EQ(point_light_range(light), c.range) << c.scale.x << " " << c.scale.y;
  }
}

TEST(LightScreenBox, HoldsEveryPixelTheRangeReachesAndLittleMore) {
  const Rect<i32> viewport(0, 0, 640, 360);
  const glm::mat4 projection = glm::perspective(1.2f, 640.0f / 360.0f, 0.05f, 100.0f);
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 1.7f, 0), glm::vec3(0.3f, 1.2f, -5.0f), glm::vec3(0, 1, 0));
  const glm::mat4 vp = projection * view;
  const glm::vec3 centre(2.0f, 0.5f, -9.0f);
  const f32 radius = 1.5f;
  const auto box = light_screen_box(vp, centre, radius, viewport);
  ASSERT_TRUE(box.has_value());
  EXPECT_LT(box->width, 320);
  EXPECT_LT(box->height, 200);
  // Points all over and inside the sphere land inside the box.
  for (i32 i = 0; i < 2000; ++i) {
    const f32 a = static_cast<f32>(i) * 2.399963f;
    const f32 z = 1.0f - 2.0f * (static_cast<f32>(i) + 0.5f) / 2000.0f;
    const f32 ring = std::sqrt(1.0f - z * z);
    const f32 reach = radius * (i % 3 == 0 ? 0.5f : 1.0f);
    const glm::vec3 p = centre + reach * glm::vec3(ring * std::cos(a), ring * std::sin(a), z);
    const glm::vec4 clip = vp * glm::vec4(p, 1.0f);
    const glm::vec2 pixel = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(640.0f, 360.0f);
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= 640 || pixel.y >= 360) continue;
    ASSERT_GE(pixel.x, static_cast<f32>(box->x)) << i;
    ASSERT_GE(pixel.y, static_cast<f32>(box->y)) << i;
    ASSERT_LE(pixel.x, static_cast<f32>(box->x + box->width)) << i;
    ASSERT_LE(pixel.y, static_cast<f32>(box->y + box->height)) << i;
  }
  // Around the eye, or reaching behind it, every pixel may be lit.
  EXPECT_FALSE(light_screen_box(vp, glm::vec3(0, 1.7f, -0.5f), 1.0f, viewport).has_value());
  EXPECT_FALSE(light_screen_box(vp, glm::vec3(0, 1.7f, 1.5f), 2.0f, viewport).has_value());
  // A range off to the side leaves an empty box.
  const auto aside = light_screen_box(vp, glm::vec3(-40.0f, 1.0f, -10.0f), 1.0f, viewport);
  ASSERT_TRUE(aside.has_value());
  EXPECT_EQ(aside->width * aside->height, 0);
}

Transform placed(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f),
                 glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  return TransformBuilder()
      .with_local_position(position)
      .with_local_scale(scale)
      .with_local_rotation(rotation)
      .build();
}

class PointShadowTest : public test::GlTest {
 protected:

  // The distances of one face of a cube map, bottom row first.
  std::vector<f32> face_values(const GpuTexture& cube, CubeMapFace face) {
    const usize edge = std::get<GpuTextureKind::Cube>(cube->kind().value).size;
    Attachment source = Attachment::color(cube);
    source.cube_map_face = face;
    auto from = server->create_frame_buffer(std::nullopt, {source}).value();
    auto plain = server->create_2d_render_target("FaceCopy", PixelKind::R32F, edge, edge).value();
    auto to = server->create_frame_buffer(std::nullopt, {Attachment::color(plain)}).value();
    const i32 e = static_cast<i32>(edge);
    from->blit_to(*to, 0, 0, e, e, 0, 0, e, e, true, false, false);
    const std::vector<u8> bytes = to->read_pixels(ReadTarget::color(0)).value_or(std::vector<u8>{});
    std::vector<f32> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
  }
};

TEST_F(PointShadowTest, CascadesFollowSizeAndPrecision) {
  struct Case {
    usize size;
    u8 precision;
    std::array<usize, 3> edges;
  };
  for (const Case& c : {Case{512, 0, {512, 256, 128}}, Case{2, 1, {2, 1, 1}}, Case{1, 0, {1, 1, 1}}}) {
    auto point = PointShadowMapRenderer::create(*server, c.size, c.precision);
    ASSERT_TRUE(point.has_value()) << point.error().to_string();
    for (usize i = 0; i < 3; ++i) {
      SCOPED_TRACE(::testing::Message() << c.size << " cascade " << i);
      EXPECT_EQ(point->cascade_texture(i)->kind(), GpuTextureKind::cube(c.edges[i]));
      EXPECT_EQ(point->cascade_texture(i)->pixel_kind(), PixelKind::R16F);
      const auto& depth = point->cascade(i)->depth_attachment();
      ASSERT_TRUE(depth.has_value());
      EXPECT_EQ(depth->texture->pixel_kind(), c.precision == 0 ? PixelKind::D16 : PixelKind::D32F);
      EXPECT_EQ(depth->texture->kind(), GpuTextureKind::rectangle(c.edges[i], c.edges[i]));
    }
  }
}

TEST_F(PointShadowTest, CasterOnPlusXReachesThatFaceOnly) {
  auto renderer = Renderer::create(server, {16, 16}).value();
  auto point = PointShadowMapRenderer::create(*server, 64, 1).value();
  // Cascades 0 and 2 hold earlier lights' distances, which must survive.
  for (usize i : {usize{0}, usize{2}}) {
    const i32 e = static_cast<i32>(shadow_cascade_side(64, i));
    for (const CubeFaceView& face : cube_face_views()) {
      point.cascade(i)->set_cubemap_face(0, face.face, 0);
      ASSERT_TRUE(
          gl_clear_color_f32(*point.cascade(i), 0, Rect<i32>(0, 0, e, e), {0.25f, 0.25f, 0.25f, 0.25f}));
    }
  }
  Scene scene = Scene::make_new();
  // A 0.5 m cube 4 m along +X of the light: its near side is 3.75 m away.
  MeshBuilder(BaseBuilder().with_name("Caster").with_local_transform(placed({4, 0, 0}, glm::vec3(0.5f))))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  scene.update(glm::vec2(16, 16), 0.0f, {});
  UniformMemoryAllocator uniforms(65536, 256);
  auto drawn = point.render({*server, scene.graph, BitMask::all(), 0.0f, renderer.geometry_cache(),
                             renderer.shader_cache(), renderer.texture_cache(), renderer.resources(),
                             uniforms, renderer.dynamic_surface_cache(), 1, glm::vec3(0.0f), 10.0f});
  ASSERT_TRUE(drawn.has_value()) << drawn.error().to_string();
  // Culled by each face's own frustum: only +X draws the cube.
  EXPECT_EQ(drawn->draw_calls, 1u);

  for (const CubeFaceView& face : cube_face_views()) {
    SCOPED_TRACE(cube_map_face_name(face.face));
    const std::vector<f32> values = face_values(point.cascade_texture(1), face.face);
    ASSERT_EQ(values.size(), 32u * 32u);
    if (face.face != CubeMapFace::PositiveX) {
      for (f32 v : values) ASSERT_FLOAT_EQ(v, 11.0f);
      continue;
    }
    // The centre texel sees the cube's near side; the corners see nothing.
    EXPECT_NEAR(values[16 * 32 + 16], 3.75f, 0.01f);
    EXPECT_FLOAT_EQ(values[0], 11.0f);
    EXPECT_FLOAT_EQ(values[32 * 32 - 1], 11.0f);
  }
  for (usize i : {usize{0}, usize{2}}) {
    const std::vector<f32> kept = face_values(point.cascade_texture(i), CubeMapFace::NegativeY);
    ASSERT_FALSE(kept.empty());
    EXPECT_FLOAT_EQ(kept[kept.size() / 2], 0.25f) << "cascade " << i;
  }

  // A radius at the near plane only clears: every texel reads radius + 1.
  auto degenerate = point.render({*server, scene.graph, BitMask::all(), 0.0f, renderer.geometry_cache(),
                                  renderer.shader_cache(), renderer.texture_cache(), renderer.resources(),
                                  uniforms, renderer.dynamic_surface_cache(), 2, glm::vec3(0.0f), 0.01f});
  ASSERT_TRUE(degenerate.has_value());
  EXPECT_EQ(degenerate->draw_calls, 0u);
  EXPECT_NEAR(face_values(point.cascade_texture(2), CubeMapFace::PositiveX)[0], 1.01f, 0.001f);
}

TEST_F(PointShadowTest, AMapIsDrawnAgainOnlyWhenItsLightOrCastersChange) {
  auto renderer = Renderer::create(server, {16, 16}).value();
  auto point = PointShadowMapRenderer::create(*server, 64, 1).value();
  Scene scene = Scene::make_new();
  const Handle<Node> caster =
      MeshBuilder(BaseBuilder().with_name("Caster").with_local_transform(placed({4, 0, 0}, glm::vec3(0.5f))))
          .with_surfaces({Surface::make_default()})
          .build(scene.graph);
  scene.update(glm::vec2(16, 16), 0.0f, {});
  UniformMemoryAllocator uniforms(65536, 256);
  glm::vec3 light(0.0f);
  const auto render = [&](usize cascade) {
    uniforms.clear();
    auto drawn = point.render({*server, scene.graph, BitMask::all(), 0.0f, renderer.geometry_cache(),
                               renderer.shader_cache(), renderer.texture_cache(), renderer.resources(), uniforms,
                               renderer.dynamic_surface_cache(), cascade, light, 10.0f});
    EXPECT_TRUE(drawn.has_value()) << drawn.error().to_string();
    return drawn ? drawn->draw_calls : usize{999};
  };
  const auto centre = [&](usize cascade) { return face_values(point.cascade_texture(cascade), CubeMapFace::PositiveX)[16 * 32 + 16]; };
  // A marker on the face shows whether the next render drew over it.
  const auto mark = [&](usize cascade) {
    point.cascade(cascade)->set_cubemap_face(0, CubeMapFace::PositiveX, 0);
    ASSERT_TRUE(gl_clear_color_f32(*point.cascade(cascade), 0, Rect<i32>(0, 0, 32, 32), {0.25f, 0.25f, 0.25f, 0.25f}));
  };

  EXPECT_EQ(render(1), 1u);
  EXPECT_NEAR(centre(1), 3.75f, 0.01f);
  mark(1);
  EXPECT_EQ(render(1), 0u);
  EXPECT_FLOAT_EQ(centre(1), 0.25f);

  // The caster moved 1 m closer.
  scene.graph[caster].base_mut().local_transform_mut().set_position(glm::vec3(3, 0, 0));
  scene.update(glm::vec2(16, 16), 0.0f, {});
  EXPECT_EQ(render(1), 1u);
  EXPECT_NEAR(centre(1), 2.75f, 0.01f);

  // The light moved.
  mark(1);
  light = glm::vec3(-1, 0, 0);
  EXPECT_EQ(render(1), 1u);
  EXPECT_NEAR(centre(1), 3.75f, 0.01f);

  // Another cascade holds nothing of this light yet; the first keeps what it holds.
  EXPECT_EQ(render(0), 1u);
  mark(1);
  EXPECT_EQ(render(1), 0u);
  EXPECT_FLOAT_EQ(centre(1), 0.25f);

  // A caster that stops casting is gone from the map.
  scene.graph[caster].base_mut().set_visibility(false);
  scene.update(glm::vec2(16, 16), 0.0f, {});
  EXPECT_EQ(render(1), 0u);
  EXPECT_FLOAT_EQ(centre(1), 11.0f);
}

TEST_F(PointShadowTest, AFaceIsDrawnAgainOnlyWhenItsOwnCastersChange) {
  auto renderer = Renderer::create(server, {16, 16}).value();
  auto point = PointShadowMapRenderer::create(*server, 64, 1).value();
  Scene scene = Scene::make_new();
  const Handle<Node> moving =
      MeshBuilder(BaseBuilder().with_name("Moving").with_local_transform(placed({4, 0, 0}, glm::vec3(0.5f))))
          .with_surfaces({Surface::make_default()})
          .build(scene.graph);
  MeshBuilder(BaseBuilder().with_name("Still").with_local_transform(placed({-4, 0, 0}, glm::vec3(0.5f))))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  scene.update(glm::vec2(16, 16), 0.0f, {});
  UniformMemoryAllocator uniforms(65536, 256);
  const auto render = [&] {
    uniforms.clear();
    auto drawn = point.render({*server, scene.graph, BitMask::all(), 0.0f, renderer.geometry_cache(),
                               renderer.shader_cache(), renderer.texture_cache(), renderer.resources(), uniforms,
                               renderer.dynamic_surface_cache(), 1, glm::vec3(0.0f), 10.0f});
    EXPECT_TRUE(drawn.has_value()) << drawn.error().to_string();
    return drawn ? drawn->draw_calls : usize{999};
  };
  const auto centre = [&](CubeMapFace face) { return face_values(point.cascade_texture(1), face)[16 * 32 + 16]; };
  EXPECT_EQ(render(), 2u);
  EXPECT_NEAR(centre(CubeMapFace::NegativeX), 3.75f, 0.01f);
  // A marker on the still caster's face shows whether the next render drew over it.
  point.cascade(1)->set_cubemap_face(0, CubeMapFace::NegativeX, 0);
  ASSERT_TRUE(gl_clear_color_f32(*point.cascade(1), 0, Rect<i32>(0, 0, 32, 32), {0.25f, 0.25f, 0.25f, 0.25f}));

  scene.graph[moving].base_mut().local_transform_mut().set_position(glm::vec3(3, 0, 0));
  scene.update(glm::vec2(16, 16), 0.0f, {});
  EXPECT_EQ(render(), 1u);
  EXPECT_NEAR(centre(CubeMapFace::PositiveX), 2.75f, 0.01f);
  EXPECT_FLOAT_EQ(centre(CubeMapFace::NegativeX), 0.25f);
}

// A caster that drifts by less than the light's bias (here finer than a texel at its distance)
// leaves the face as it was drawn; the drift counts from the drawn place, not from the last
// frame, so that a slow turn is drawn again once it adds up. Without a bias any drift draws.
TEST_F(PointShadowTest, AFaceIsKeptWhileItsCastersDriftLessThanTheBias) {
  auto renderer = Renderer::create(server, {16, 16}).value();
  auto point = PointShadowMapRenderer::create(*server, 64, 1).value();
  Scene scene = Scene::make_new();
  const Handle<Node> caster =
      MeshBuilder(BaseBuilder().with_name("Caster").with_local_transform(placed({4, 0, 0}, glm::vec3(0.5f))))
          .with_surfaces({Surface::make_default()})
          .build(scene.graph);
  scene.update(glm::vec2(16, 16), 0.0f, {});
  UniformMemoryAllocator uniforms(65536, 256);
  const auto render_at = [&](glm::vec3 at, f32 bias) {
    scene.graph[caster].base_mut().local_transform_mut().set_position(at);
    scene.update(glm::vec2(16, 16), 0.0f, {});
    uniforms.clear();
    auto drawn = point.render({*server, scene.graph, BitMask::all(), 0.0f, renderer.geometry_cache(),
                               renderer.shader_cache(), renderer.texture_cache(), renderer.resources(), uniforms,
                               renderer.dynamic_surface_cache(), 1, glm::vec3(0.0f), 10.0f, bias});
    EXPECT_TRUE(drawn.has_value()) << drawn.error().to_string();
    return drawn ? drawn->draw_calls : usize{999};
  };
  EXPECT_EQ(render_at({4, 0, 0}, 0.025f), 1u);
  EXPECT_EQ(render_at({4, 0.01f, 0}, 0.025f), 0u);
  EXPECT_EQ(render_at({4, 0.02f, 0}, 0.025f), 0u);
  EXPECT_EQ(render_at({4, 0.03f, 0}, 0.025f), 1u);
  EXPECT_NEAR(face_values(point.cascade_texture(1), CubeMapFace::PositiveX)[16 * 32 + 16], 3.75f, 0.01f);
  // A turn of a hundredth of a radian moves the cube's corners by some 4 mm.
  scene.graph[caster].base_mut().local_transform_mut().set_rotation(glm::angleAxis(0.01f, glm::vec3(0, 1, 0)));
  EXPECT_EQ(render_at({4, 0.03f, 0}, 0.025f), 0u);
  EXPECT_EQ(render_at({4, 0.031f, 0}, 0.0f), 1u);
}

// A lamp inside a large caster turning about its own centre (a cloud's rotor about the lamp):
// its texels there are tiny, yet the cube is kept until the caster has turned by the kept angle
// since the cube was drawn, counted from that drawing, not from the last frame.
TEST_F(PointShadowTest, ALampInsideATurningCasterKeepsItsCubeForASmallTurn) {
  auto renderer = Renderer::create(server, {16, 16}).value();
  auto point = PointShadowMapRenderer::create(*server, 64, 1).value();
  Scene scene = Scene::make_new();
  const Handle<Node> rotor =
      MeshBuilder(BaseBuilder().with_name("Rotor").with_local_transform(placed({0.5f, 0, 0}, glm::vec3(6.0f))))
          .with_surfaces({Surface::make_default()})
          .build(scene.graph);
  UniformMemoryAllocator uniforms(65536, 256);
  const auto render_turned = [&](f32 angle) {
    scene.graph[rotor].base_mut().local_transform_mut().set_rotation(glm::angleAxis(angle, glm::vec3(0, 1, 0)));
    scene.update(glm::vec2(16, 16), 0.0f, {});
    uniforms.clear();
    auto drawn = point.render({*server, scene.graph, BitMask::all(), 0.0f, renderer.geometry_cache(),
                               renderer.shader_cache(), renderer.texture_cache(), renderer.resources(), uniforms,
                               renderer.dynamic_surface_cache(), 0, glm::vec3(0.0f), 10.0f, 0.02f});
    EXPECT_TRUE(drawn.has_value()) << drawn.error().to_string();
    return drawn ? drawn->draw_calls : usize{999};
  };
  EXPECT_GE(render_turned(0.0f), 1u);
  const u64 drawn = point.redrawn_maps();
  // Step by step, each step a third of the kept angle: kept twice, drawn at the third.
  EXPECT_EQ(render_turned(kKeptTurnRadians / 3.0f), 0u);
  EXPECT_EQ(render_turned(kKeptTurnRadians * 2.0f / 3.0f), 0u);
  EXPECT_EQ(point.redrawn_maps(), drawn);
  EXPECT_GE(render_turned(kKeptTurnRadians * 1.2f), 1u);
  EXPECT_EQ(point.redrawn_maps(), drawn + 1);
  EXPECT_EQ(render_turned(kKeptTurnRadians * 1.8f), 0u);
}

constexpr u32 kWidth = 160;
constexpr u32 kHeight = 90;

// A ground slab with a cube on it and a point light beside the cube, seen from above.
Scene make_point_scene(f32 z_far = PerspectiveProjection{}.z_far) {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{25, 25, 30, 255};
  MeshBuilder(BaseBuilder().with_name("Ground").with_local_transform(placed({0, -0.6f, 0}, {8, 0.2f, 8})))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(placed({0, 0, 0}, glm::vec3(1.0f))))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  PointLightBuilder(
      BaseLightBuilder(BaseBuilder().with_name("Point").with_local_transform(placed({-1.4f, 1.2f, 0.6f})))
          .with_color(Color{255, 230, 200, 255})
          .with_intensity(3.0f))
      .with_radius(7.0f)
      .with_shadow_bias(0.2f)
      .build(scene.graph);
  PerspectiveProjection projection;
  projection.z_far = z_far;
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    placed({0, 4.0f, -4.5f}, glm::vec3(1.0f), glm::quat(glm::vec3(0.75f, 0, 0)))))
      .with_projection(Projection::perspective(projection))
      .build(scene.graph);
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  return scene;
}

TEST_F(PointShadowTest, CubeCastsAPointShadow) {
  auto renderer = Renderer::create(server, {kWidth, kHeight}).value();
  GpuFrameBuffer screen = test::redirect_frames(*server, renderer, kWidth, kHeight);
  QualitySettings settings;
  settings.fxaa_enabled = false;
  settings.ambient_occlusion_enabled = false;
  settings.point_shadow_map_size = 128;
  settings.point_soft_shadows = false;
  settings.light_scatter_enabled = false;
  ASSERT_TRUE(renderer.set_quality_settings(settings).has_value());
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(make_point_scene());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  const SceneRenderData* data = renderer.scene_render_data(handle);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->scene_data.statistics.lighting.point_lights, 1u);
  EXPECT_EQ(data->scene_data.statistics.lighting.point_shadow_maps, 1u);
  const test::Picture picture = test::read_picture(*screen, 0, kWidth, kHeight);
  EXPECT_EQ(test::compare_with_golden(picture, "point_shadow"), "");
  // The next frame keeps the map; the picture stays.
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  EXPECT_EQ(test::read_picture(*screen, 0, kWidth, kHeight).rgba, picture.rgba);

  // Beyond the shadow distance the light is lit unshadowed and draws no map.
  settings.point_shadows_distance = 1.0f;
  ASSERT_TRUE(renderer.set_quality_settings(settings).has_value());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  data = renderer.scene_render_data(handle);
  EXPECT_EQ(data->scene_data.statistics.lighting.point_lights, 1u);
  EXPECT_EQ(data->scene_data.statistics.lighting.point_shadow_maps, 0u);
  const test::Picture unshadowed = test::read_picture(*screen, 0, kWidth, kHeight);
  EXPECT_NE(unshadowed.rgba, picture.rgba);
  EXPECT_EQ(test::write_picture(unshadowed, "point_unshadowed"), "");
}

// A lamp whose volume the far plane cuts lights the ground before that plane as one wholly in
// view does: its volume's marks are missing there, so its pass is not held to them.
TEST_F(PointShadowTest, ALampCutByTheFarPlaneStillLightsTheGroundBeforeIt) {
  const auto frame = [&](f32 z_far, f32 intensity) {
    auto renderer = Renderer::create(server, {kWidth, kHeight}).value();
    GpuFrameBuffer screen = test::redirect_frames(*server, renderer, kWidth, kHeight);
    QualitySettings settings;
    settings.fxaa_enabled = false;
    settings.ambient_occlusion_enabled = false;
    settings.point_shadows_enabled = false;
    settings.light_scatter_enabled = false;
    EXPECT_TRUE(renderer.set_quality_settings(settings).has_value());
    Scene scene = make_point_scene(z_far);
    for (auto [handle, node] : scene.graph.pool().iter_with_handles()) {
      if (PointLight* lamp = scene.graph.try_get_as_mut<PointLight>(handle))
        lamp->base_light.intensity.get_mut() = intensity;
    }
    Pool<Scene> scenes;
    scenes.spawn(std::move(scene));
    EXPECT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
    return test::read_picture(*screen, 0, kWidth, kHeight);
  };
  // The lamp stands some 6 m from the camera with a range of 7 m: a far plane at 7 m cuts its volume.
  const test::Picture cut = frame(7.0f, 3.0f);
  const test::Picture whole = frame(PerspectiveProjection{}.z_far, 3.0f);
  const test::Picture unlit = frame(7.0f, 0.0f);
  usize lit = 0, apart = 0;
  for (usize i = 0; i < cut.rgba.size(); i += 4) {
    const bool drawn = unlit.rgba[i + 3] != 0 && unlit.rgba[i] + unlit.rgba[i + 1] + unlit.rgba[i + 2] > 0;
    if (!drawn) continue;
    lit += int(cut.rgba[i]) > int(unlit.rgba[i]) + 20 ? 1 : 0;
    apart += std::abs(int(cut.rgba[i]) - int(whole.rgba[i])) > 2 ? 1 : 0;
  }
  EXPECT_GT(lit, static_cast<usize>(kWidth * kHeight / 10));
  EXPECT_EQ(apart, 0u);
}

}  // namespace
}  // namespace torvu::point_shadow_test
