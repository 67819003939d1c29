// Textures seen far off and at a grazing angle, on the real context. Anisotropic filtering is
// meant to pick a coarser mip level along the long side of a pixel's footprint; a texture with
// one level has none to pick, and llvmpipe then sums the whole footprint at level 0 in one
// fragment (hundreds of thousands of texels a pixel at a grazing angle: a frame of minutes).
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "renderer/render_test_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/cache/texture_cache.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::texture_footprint_frame_test {
namespace {

using Min = TextureMinificationFilter;
using Mag = TextureMagnificationFilter;

TEST(SamplerAnisotropy, OnlyWhereTheFilterHasMipLevelsToChooseFrom) {
  struct Case {
    const char* name;
    u32 mip_count;
    Min min;
    Mag mag;
    f32 anisotropy;
  };
  for (const Case& c : {
           Case{"levels, trilinear", 11, Min::LinearMipMapLinear, Mag::Linear, 16.0f},
           Case{"levels, nearest level", 11, Min::LinearMipMapNearest, Mag::Linear, 16.0f},
           Case{"levels, nearest texels between levels", 11, Min::NearestMipMapLinear, Mag::Linear, 16.0f},
           Case{"one level, trilinear", 1, Min::LinearMipMapLinear, Mag::Linear, 1.0f},
           Case{"no level count", 0, Min::LinearMipMapLinear, Mag::Linear, 1.0f},
           Case{"levels, but a filter reading level 0", 11, Min::Linear, Mag::Linear, 1.0f},
           Case{"levels, nearest throughout", 11, Min::NearestMipMapNearest, Mag::Nearest, 1.0f},
       }) {
    Texture texture = *Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8, {0, 0, 0, 255});
    texture.mip_count = c.mip_count;
    texture.set_minification_filter(c.min);
    texture.set_magnification_filter(c.mag);
    ASSERT_EQ(texture.anisotropy, 16.0f) << "the default";
    EXPECT_EQ(sampler_descriptor_of(texture).anisotropy, c.anisotropy) << c.name;
  }
}

constexpr u32 kWidth = 240;
constexpr u32 kHeight = 135;
constexpr u32 kSide = 1024;

// A single-level checker of 2-texel squares, sampled as a map's imported texture is (trilinear,
// anisotropy 16).
Resource<Texture> fine_checker() {
  std::vector<u8> rgba(kSide * kSide * 4);
  for (u32 i = 0; i < kSide * kSide; ++i) {
    const u8 v = ((i % kSide) / 2 + (i / kSide) / 2) % 2 ? 220 : 30;
    rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = v;
    rgba[i * 4 + 3] = 255;
  }
  Texture texture = *Texture::from_bytes(TextureKind::rectangle(kSide, kSide), TexturePixelKind::RGBA8, std::move(rgba));
  texture.set_minification_filter(Min::LinearMipMapLinear);
  texture.set_anisotropy(16.0f);
  return Resource<Texture>::new_embedded(std::move(texture));
}

// A floor 40 m wide and 400 m long facing up, the texture repeated once a metre as a map's
// tiled floor is.
SurfaceData tiled_floor() {
  constexpr f32 kHalfWidth = 20.0f, kLength = 400.0f;
  const std::array<glm::vec3, 4> positions{
      {{-kHalfWidth, 0, 0}, {kHalfWidth, 0, 0}, {kHalfWidth, 0, kLength}, {-kHalfWidth, 0, kLength}}};
  std::vector<StaticVertex> vertices(4);
  for (usize i = 0; i < 4; ++i) {
    vertices[i].position = positions[i];
    vertices[i].tex_coord = glm::vec2(positions[i].x, positions[i].z);
    vertices[i].normal = {0, 1, 0};
    vertices[i].tangent = {1, 0, 0, -1};
  }
  return SurfaceData(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{{{{0, 2, 1}}, {{0, 3, 2}}}, 0});
}

// The floor under a camera at eye height looking along it.
Scene grazing_floor_scene() {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{255, 255, 255, 255};
  Material floor = Material::standard();
  floor.bind("diffuseTexture", fine_checker());
  MeshBuilder(BaseBuilder().with_name("Floor"))
      .with_surfaces({Surface(SurfaceResource::new_embedded(tiled_floor()),
                              UntypedResource::new_embedded(std::make_unique<Material>(std::move(floor))))})
      .build(scene.graph);
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    TransformBuilder()
                        .with_local_position(glm::vec3(0.0f, 1.7f, 0.5f))
                        .with_local_rotation(glm::quat(glm::vec3(0.1f, 0.3f, 0.0f)))
                        .build()))
      .build(scene.graph);
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  return scene;
}

class TextureFootprintFrameTest : public test::GlTest {};

// Before the mend this frame took minutes on llvmpipe; now it is drawn at once, and the floor
// far off reads as the checker's average grey rather than black or noise.
TEST_F(TextureFootprintFrameTest, ASingleLevelTextureAtAGrazingAngleDrawsPromptly) {
  auto created = Renderer::create(server, {kWidth, kHeight});
  ASSERT_TRUE(created.has_value()) << created.error().to_string();
  Renderer renderer = std::move(*created);
  const GpuFrameBuffer screen = test::redirect_frames(*server, renderer, kWidth, kHeight);
  QualitySettings settings;
  settings.fxaa_enabled = false;
  settings.ambient_occlusion_enabled = false;
  settings.cascade_shadows.enabled = false;
  ASSERT_TRUE(renderer.set_quality_settings(settings).has_value());
  Pool<Scene> scenes;
  scenes.spawn(grazing_floor_scene());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  const test::Picture picture = test::read_picture(*screen, 0, kWidth, kHeight);
  EXPECT_EQ(test::write_picture(picture, "texture_footprint_grazing_floor"), "");

  // The bottom rows are floor: grey (the three channels together), neither black nor white.
  u32 floor_pixels = 0;
  for (u32 y = kHeight - 20; y < kHeight; ++y)
    for (u32 x = 0; x < kWidth; ++x) {
      const auto p = picture.at(x, y);
      if (p[0] < 10 && p[1] < 10 && p[2] < 10) continue;
      ++floor_pixels;
      EXPECT_NEAR(p[0], p[1], 3) << x << "," << y;
      EXPECT_NEAR(p[1], p[2], 3) << x << "," << y;
    }
  EXPECT_GT(floor_pixels, kWidth * 10) << "the floor fills the bottom of the frame";
}

}  // namespace
}  // namespace torvu::texture_footprint_frame_test
