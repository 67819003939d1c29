/*
 * Checks how UI draw lists become pixels, first through the pure helper functions and then on a
 * real GL context. The block tests feed values to the helpers and compare numbers without a
 * renderer. The fixture tests pass a render request to render_ui or render_frame, then look at the
 * pixels, the draw call count or the renderer's caches. A request holds a plain pointer to its
 * draw list, so the list has to outlive the draw. make_renderer must run before the screen is
 * read, because it sets the frame buffer that the pictures come from.
 */
#include "torvu-impl/renderer/ui_renderer.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "renderer/render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/cache/texture_cache.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-material/built_in_material.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu::ui_renderer_test {
namespace {

constexpr u32 kWidth = 160;
constexpr u32 kHeight = 90;

// Copies the bytes out with memcpy because an offset in a byte vector need not suit the alignment
// of T. Nothing is range checked, so the caller must first assert that the block is long enough.
template <class T>
T read_at(const std::vector<u8>& bytes, usize offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

TEST(UiBlocks, ScissorBoxFromClipBounds) {
  struct Case {
    Rect<f32> clip;
    i32 viewport_height;
    ScissorBox expected;
  };
  // The box counts y from the bottom, while clip bounds count it from the top. In the first case x
  // is floor(10.5) = 10, y is floor(100 - 20.25 - 7.2) = 72, and the size rounds up from 5.5 by
  // 7.2 to 6 by 8. In the last case the NaN coordinate becomes 0.
  const Case cases[] = {
      {Rect<f32>(10.5f, 20.25f, 5.5f, 7.2f), 100, ScissorBox{10, 72, 6, 8}},
      {Rect<f32>(0.0f, 0.0f, 160.0f, 90.0f), 90, ScissorBox{0, 0, 160, 90}},
      // Outside the frame and absurdly large values saturate instead of wrapping.
      {Rect<f32>(-3.5f, 95.0f, 1e30f, 2.0f), 90, ScissorBox{-4, -7, 2147483647, 2}},
      {Rect<f32>(std::nanf(""), 0.0f, 4.0f, 4.0f), 10, ScissorBox{0, 6, 4, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui_scissor_box(c.clip, c.viewport_height), c.expected) << c.clip.debug();
  }
}

// Pixel (0, 0) goes to the top left of clip space and (width, height) to the bottom right, so y is
// flipped. Depth changes sign too: 0.5 comes out as -0.5.
TEST(UiBlocks, ProjectionMapsPixelsTopLeftFirst) {
  const glm::mat4 m = ui_projection(200.0f, 100.0f);
  EXPECT_EQ(m * glm::vec4(0, 0, 0, 1), glm::vec4(-1, 1, 0, 1));
  EXPECT_EQ(m * glm::vec4(200, 100, 0.5f, 1), glm::vec4(1, -1, -0.5f, 1));
}

// Pins the byte offsets of the uniform block, which must match what the shader reads. Arrays step
// by 16 bytes per element, even for single floats: sixteen colours fill 128 to 384 and sixteen
// stops fill 384 to 640. The last value ends at 692 + 4 = 696, and the block is then padded to a
// multiple of 16.
TEST(UiBlocks, WidgetBlockLayout) {
  UiDrawCommand command;
  command.bounds = Rect<f32>(3, 4, 10, 20);
  command.opacity = 0.25f;
  command.transform = glm::mat3(2.0f);
  const glm::mat4 projection = ui_projection(64.0f, 32.0f);

  struct Case {
    const char* name;
    UiBrush brush;
    UiCommandTexture::Kind texture;
    glm::vec4 solid;
    i32 brush_type;
    i32 points;
    glm::vec2 origin, end;
  };
  const Color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  std::vector<UiGradientPoint> many;
  // Four more points than the block has room for; the extra ones must be dropped and the count
  // written as 16, not 20.
  for (int i = 0; i < 20; ++i) many.push_back({i / 20.0f, red});
  const Case cases[] = {
      {"solid", UiBrush::solid(Color{255, 0, 51, 102}), UiCommandTexture::Kind::None, {1, 0, 0.2f, 0.4f}, 0, 0,
       {0, 0}, {0, 0}},
      {"linear", UiBrush::linear_gradient({0.1f, 0.2f}, {0.9f, 0.8f}, {{0.0f, red}, {1.0f, blue}}),
       UiCommandTexture::Kind::Font, {1, 1, 1, 1}, 1, 2, {0.1f, 0.2f}, {0.9f, 0.8f}},
      {"radial", UiBrush::radial_gradient({0.5f, 0.5f}, {{0.0f, red}, {1.0f, blue}}), UiCommandTexture::Kind::None,
       {1, 1, 1, 1}, 2, 2, {0.5f, 0.5f}, {0, 0}},
      {"first sixteen points", UiBrush::radial_gradient({0, 0}, many), UiCommandTexture::Kind::None,
       {1, 1, 1, 1}, 2, 16, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    command.brush = c.brush;
    command.texture.kind = c.texture;
    const std::vector<u8> b = widget_data_block(command, projection, {64.0f, 32.0f});
    ASSERT_GE(b.size(), 696u);
    EXPECT_EQ(b.size() % 16, 0u);
    EXPECT_EQ(read_at<glm::mat4>(b, 0), projection);
    // A 3x3 matrix takes one 16-byte slot per column, at 64, 80 and 96. The three floats of each
    // column are compared and the padding after them is not.
    for (int col = 0; col < 3; ++col) EXPECT_EQ(read_at<glm::vec3>(b, 64 + 16 * col), glm::vec3(command.transform[col]));
    EXPECT_EQ(read_at<glm::vec4>(b, 112), c.solid);
    const bool gradient = c.brush_type != 0;
    EXPECT_EQ(read_at<glm::vec4>(b, 128), gradient ? glm::vec4(1, 0, 0, 1) : glm::vec4(0));
    // The sixteenth colour sits at 128 + 240 = 368. It is red in the case with twenty points and
    // must be zero in the others, so unused slots may not carry leftovers.
    EXPECT_EQ(read_at<glm::vec4>(b, 128 + 16 * 15), c.points == 16 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0));
    if (c.points == 2) {
      EXPECT_EQ(read_at<glm::vec4>(b, 128 + 16), glm::vec4(0, 0, 1, 1));
    }
    // The second stop: 1.0 for the two-point gradients and 1/20 for the long one. The check on the
    // count also keeps the solid brush's stops from being indexed.
    EXPECT_EQ(read_at<f32>(b, 384 + 16), c.points >= 2 ? c.brush.stops[1].stop : 0.0f);
    EXPECT_EQ(read_at<glm::vec2>(b, 640), c.origin);
    EXPECT_EQ(read_at<glm::vec2>(b, 648), c.end);
    EXPECT_EQ(read_at<glm::vec2>(b, 656), glm::vec2(64, 32));
    EXPECT_EQ(read_at<glm::vec2>(b, 664), glm::vec2(3, 4));
    // The block stores the opposite corner rather than the size: (3 + 10, 4 + 20).
    EXPECT_EQ(read_at<glm::vec2>(b, 672), glm::vec2(13, 24));
    EXPECT_EQ(read_at<u32>(b, 680), c.texture == UiCommandTexture::Kind::Font ? 1u : 0u);
    EXPECT_EQ(read_at<f32>(b, 684), 0.25f);
    EXPECT_EQ(read_at<i32>(b, 688), c.brush_type);
    EXPECT_EQ(read_at<i32>(b, 692), c.points);
  }
}

// Rectangles pushed as two triangles each; the command covers exactly them.
struct UiListBuilder {
  UiDrawList list;
  UntypedResource material = standard_widget_material().resource.untyped;

  // Adds the corners clockwise on screen from the top left, with texture coordinates running from
  // 0 to 1 across the rectangle. Indices are offset by the vertices already present, so a second
  // quad gets {4, 5, 6} and {4, 6, 7}. A rectangle of zero width or height would divide by zero
  // here.
  static void quad(std::vector<UiVertex>& vertices, std::vector<std::array<u32, 3>>& triangles, Rect<f32> r) {
    const u32 first = static_cast<u32>(vertices.size());
    for (glm::vec2 p : {r.position, r.position + glm::vec2(r.w(), 0), r.position + r.size,
                        r.position + glm::vec2(0, r.h())})
      vertices.push_back(UiVertex{p, (p - r.position) / r.size, Color{255, 255, 255, 255}});
    triangles.push_back({first, first + 1, first + 2});
    triangles.push_back({first, first + 2, first + 3});
  }
  // Returns a reference into the command vector so that a test can adjust the command just added.
  // It holds only until the next call, since the vector may then move its elements.
  UiDrawCommand& rect(Rect<f32> r, UiBrush brush) {
    UiDrawCommand c;
    // The range counts triangles, not indices, and its end is exclusive: the first rectangle
    // covers 0 to 2, the second 2 to 4.
    c.triangles_start = list.triangles.size();
    quad(list.vertices, list.triangles, r);
    c.triangles_end = list.triangles.size();
    c.bounds = r;
    // The whole frame by default, so the scissor cuts nothing off a rectangle inside it unless a
    // test narrows the bounds.
    c.clip_bounds = Rect<f32>(0, 0, kWidth, kHeight);
    c.brush = std::move(brush);
    c.material = material;
    list.commands.push_back(std::move(c));
    return list.commands.back();
  }
  // Builds the mask with vertices and indices of its own, starting again at zero, and replaces any
  // mask the command had. Shapes are added as they come, without merging, so where two overlap the
  // area is covered twice.
  static void clip_to(UiDrawCommand& c, std::initializer_list<Rect<f32>> shapes) {
    UiClippingGeometry g;
    for (const Rect<f32>& s : shapes) quad(g.vertices, g.triangles, s);
    c.clipping_geometry = std::move(g);
  }
};

class UiRendererTest : public test::GlTest {
 protected:
  // Replaced by each make_renderer call, so it belongs to the renderer made last.
  GpuFrameBuffer screen;
  Renderer make_renderer() {
    auto renderer = Renderer::create(server, {kWidth, kHeight});
    EXPECT_TRUE(renderer.has_value()) << (renderer ? "" : renderer.error().to_string());
    screen = test::redirect_frames(*server, *renderer, kWidth, kHeight);
    return std::move(*renderer);
  }
};

TEST_F(UiRendererTest, BrushesScissorAndStencilClips) {
  Renderer renderer = make_renderer();
  const Color red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  UiListBuilder b;
  b.rect(Rect<f32>(10, 10, 40, 30), UiBrush::solid(red));
  b.rect(Rect<f32>(60, 10, 40, 30), UiBrush::linear_gradient({0, 0.5f}, {1, 0.5f}, {{0, red}, {1, blue}}));
  // Only the left half is inside the mask.
  UiListBuilder::clip_to(b.rect(Rect<f32>(10, 50, 60, 30), UiBrush::solid(green)), {Rect<f32>(10, 50, 30, 30)});
  // The stencil is cleared first: the green command's mask does not let this one through.
  UiListBuilder::clip_to(b.rect(Rect<f32>(10, 50, 60, 30), UiBrush::solid(blue)), {Rect<f32>(55, 50, 15, 30)});
  // Pixels the two shapes both cover count 2 and stay out.
  UiListBuilder::clip_to(b.rect(Rect<f32>(90, 50, 60, 30), UiBrush::solid(white)),
                         {Rect<f32>(90, 50, 40, 30), Rect<f32>(110, 50, 40, 30)});
  // The scissor keeps x from 120 to 135 of a rectangle that reaches 150. The colour's alpha and
  // the command's opacity multiply: 128/255 * 0.5 is about 0.25.
  UiDrawCommand& scissored = b.rect(Rect<f32>(120, 5, 30, 30), UiBrush::solid(Color{255, 255, 0, 128}));
  scissored.clip_bounds = Rect<f32>(120, 5, 15, 30);
  scissored.opacity = 0.5f;

  Pool<Scene> scenes;
  // This request has no render target, and the probe at (5, 5) expects black: the white clear
  // colour passed here must not reach the screen.
  const UiRenderRequest request{this, &b.list, std::nullopt, white};
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false, std::span(&request, 1)).has_value());
  // Six commands, three clip masks, the (empty) screen-space lines.
  EXPECT_EQ(renderer.statistics().geometry.draw_calls, 10u);

  const test::Picture p = test::read_picture(*screen, 0, kWidth, kHeight);
  struct Probe {
    u32 x, y;
    std::array<u8, 4> rgba;
  };
  // Row 65 crosses the three masked rectangles. Green shows at 25 but not at 50, past its mask's
  // edge at 40; blue shows at 60, inside its mask from 55 to 70. White shows at 100 and 140, while
  // 120 lies in the overlap from 110 to 130. The last probe is right of the scissor's edge at 135.
  for (const Probe& probe : {Probe{20, 20, {255, 0, 0, 255}}, Probe{5, 5, {0, 0, 0, 255}},
                             Probe{25, 65, {0, 255, 0, 255}}, Probe{50, 65, {0, 0, 0, 255}},
                             Probe{60, 65, {0, 0, 255, 255}}, Probe{100, 65, {255, 255, 255, 255}},
                             Probe{120, 65, {0, 0, 0, 255}}, Probe{140, 65, {255, 255, 255, 255}},
                             Probe{140, 20, {0, 0, 0, 255}}}) {
    EXPECT_EQ(p.at(probe.x, probe.y), probe.rgba) << probe.x << "," << probe.y;
  }
  // The gradient runs from red to blue left to right.
  EXPECT_GT(p.at(62, 20)[0], 230);
  // The centre of pixel 98 lies (98.5 - 60) / 40 = 0.9625 along the gradient, which gives blue
  // near 245 and red near 10, so both limits leave room for rounding.
  EXPECT_GT(p.at(98, 20)[2], 230);
  EXPECT_LT(p.at(98, 20)[0], 25);
  // Quarter-opaque yellow inside the scissor box.
  const auto yellow = p.at(125, 20);
  // 255 * 0.25 over black is about 64; the tolerance absorbs rounding in the blend.
  EXPECT_NEAR(yellow[0], 64, 2);
  EXPECT_NEAR(yellow[1], 64, 2);
  EXPECT_EQ(yellow[2], 0);
  EXPECT_EQ(test::compare_with_golden(p, "ui_stencil_clip"), "");
}

// A command whose material is still pending is skipped without failing the draw, and the commands
// after it are still drawn.
TEST_F(UiRendererTest, CommandsWithoutUsableMaterialAreLeftOut) {
  Renderer renderer = make_renderer();
  UiListBuilder b;
  b.rect(Rect<f32>(0, 0, 20, 20), UiBrush::solid(Color{255, 0, 0, 255})).material =
      UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded);
  b.rect(Rect<f32>(20, 0, 20, 20), UiBrush::solid(Color{0, 255, 0, 255}));
  const UiRenderRequest request{this, &b.list, std::nullopt, {}};
  ASSERT_TRUE(renderer.render_ui(request).has_value());
  // Just the green rectangle counts. Called on its own, render_ui adds no draw for the
  // screen-space lines, unlike the whole frame in the test above.
  EXPECT_EQ(renderer.statistics().geometry.draw_calls, 1u);
  const test::Picture p = test::read_picture(*screen, 0, kWidth, kHeight);
  EXPECT_EQ(p.at(30, 10), (std::array<u8, 4>{0, 255, 0, 255}));

  const UiDrawList empty;
  const UiRenderRequest nothing{this, &empty, std::nullopt, {}};
  ASSERT_TRUE(renderer.render_ui(nothing).has_value());
  // An empty list is accepted and adds no draw; the 1 is still the count from the earlier call.
  EXPECT_EQ(renderer.statistics().geometry.draw_calls, 1u);
}

// A picture drawn texel for pixel keeps every texel, whatever its sampler says: the UI pass
// samples without the texture's anisotropy, which llvmpipe would resample it with (blurred, and
// Repeat pulling the far edge in). The scenes keep the anisotropic sampler.
TEST_F(UiRendererTest, ImagesDrawnTexelForPixelKeepEveryTexel) {
  constexpr u32 kSide = 22;
  std::vector<u8> texels(kSide * kSide * 4);
  for (u32 i = 0; i < kSide * kSide; ++i) {
    const u32 x = i % kSide, y = i / kSide;
    // Red encodes the column and green the row, at most 21 * 11 = 231, so no two texels are alike.
    // Blue flips between neighbours, so even slight blending or a shift by one texel changes the
    // bytes.
    texels[i * 4 + 0] = static_cast<u8>(x * 11);
    texels[i * 4 + 1] = static_cast<u8>(y * 11);
    texels[i * 4 + 2] = static_cast<u8>((x + y) % 2 ? 255 : 0);
    texels[i * 4 + 3] = 255;
  }
  struct Case {
    const char* name;
    TextureMinificationFilter min;
    TextureMagnificationFilter mag;
    u32 levels;
  };
  for (const Case& c : {Case{"nearest", TextureMinificationFilter::Nearest, TextureMagnificationFilter::Nearest, 1},
                        Case{"linear", TextureMinificationFilter::Linear, TextureMagnificationFilter::Linear, 1},
                        Case{"default", TextureMinificationFilter::LinearMipMapLinear,
                             TextureMagnificationFilter::Linear, 1},
                        Case{"default with a level below", TextureMinificationFilter::LinearMipMapLinear,
                             TextureMagnificationFilter::Linear, 2}}) {
    SCOPED_TRACE(c.name);
    Renderer renderer = make_renderer();
    auto texture = *Texture::from_bytes(TextureKind::rectangle(kSide, kSide), TexturePixelKind::RGBA8, texels);
    texture.set_minification_filter(c.min);
    texture.set_magnification_filter(c.mag);
    if (c.levels == 2) {
      // Appends an 11 by 11 second level of uniform 128, sized to match the mip count set next. If
      // the sampler ever took from that level, grey would show in the picture.
      texture.modify_bytes().resize(texels.size() + (kSide / 2) * (kSide / 2) * 4, 128);
      texture.mip_count = 2;
    }
    ASSERT_EQ(texture.anisotropy, 16.0f) << "the default";
    // Worked out before the texture is moved into its resource below.
    const bool anisotropic = sampler_descriptor_of(texture).anisotropy > 1.0f;
    const auto resource = Resource<Texture>::new_embedded(std::move(texture));
    UiListBuilder b;
    // A whole-pixel position and a size equal to the texture's put every pixel centre on a texel
    // centre, where linear filtering returns the texel unchanged.
    b.rect(Rect<f32>(7, 5, kSide, kSide), UiBrush::solid(Color{255, 255, 255, 255})).texture =
        UiCommandTexture::image(resource.untyped);
    const UiRenderRequest request{this, &b.list, std::nullopt, {}};
    ASSERT_TRUE(renderer.render_ui(request).has_value());
    const TextureRenderData* gpu = renderer.texture_cache().get(*server, resource.untyped);
    ASSERT_NE(gpu, nullptr);
    // Nearest filters and single levels sample without anisotropy already; the others get a flat
    // sampler of their own.
    EXPECT_EQ(anisotropic, c.levels == 2);
    if (anisotropic) {
      EXPECT_NE(gpu->flat_sampler, gpu->gpu_sampler) << "a sampler of its own, without the anisotropy";
    }
    const test::Picture p = test::read_picture(*screen, 0, kWidth, kHeight);
    usize differing = 0;
    for (u32 y = 0; y < kSide; ++y)
      for (u32 x = 0; x < kSide; ++x) {
        const u8* want = &texels[(y * kSide + x) * 4];
        // The counter sits behind the comparison, so it rises on every mismatch, while only the
        // first four are reported by position to keep a bad picture from flooding the log.
        if (p.at(7 + x, 5 + y) != std::array<u8, 4>{want[0], want[1], want[2], want[3]} && differing++ < 4)
          ADD_FAILURE() << x << "," << y;
      }
    EXPECT_EQ(differing, 0u);
  }
}

// Reads a texture back by attaching it to a temporary frame buffer without depth. A failed read
// gives an empty vector, which the caller's size check then catches.
std::vector<u8> gpu_texture_pixels(GraphicsServer& server, const GpuTexture& texture) {
  auto fb = server.create_frame_buffer(std::nullopt, {Attachment::color(texture)}).value();
  return fb->read_pixels(ReadTarget::color(0)).value_or(std::vector<u8>{});
}

TEST_F(UiRendererTest, RenderTargetsFollowTheirTextureAndGoWithIt) {
  Renderer renderer = make_renderer();
  // Held in an optional so that the test can drop its reference later while the renderer lives on.
  std::optional<Resource<Texture>> target = texture_resource::from_bytes(
      Uuid::new_v4(), TextureKind::rectangle(8, 4), TexturePixelKind::RGBA8, std::vector<u8>(8 * 4 * 4, 0));
  ASSERT_TRUE(target.has_value());
  UiListBuilder b;
  b.rect(Rect<f32>(0, 0, 4, 4), UiBrush::solid(Color{0, 0, 255, 255}));
  UiRenderRequest request{this, &b.list, target->untyped, Color{255, 255, 255, 255}};
  ASSERT_TRUE(renderer.render_ui(request).has_value());
  EXPECT_EQ(renderer.ui_frame_buffer_count(), 1u);
  const TextureRenderData* gpu = renderer.texture_cache().get(*server, target->untyped);
  ASSERT_NE(gpu, nullptr);
  ASSERT_NE(gpu->gpu_texture->kind().as_rectangle(), nullptr);
  EXPECT_EQ(gpu->gpu_texture->kind().as_rectangle()->width, 8u);
  // Bottom row first: the left half is the command, the right half the clear colour.
  const std::vector<u8> pixels = gpu_texture_pixels(*server, gpu->gpu_texture);
  ASSERT_EQ(pixels.size(), 8u * 4 * 4);
  EXPECT_EQ(std::vector<u8>(pixels.begin(), pixels.begin() + 4), (std::vector<u8>{0, 0, 255, 255}));
  // Bytes 28 to 32 are pixel 7, the last of the first row, outside the 4 by 4 rectangle. With a
  // render target the request's clear colour does apply.
  EXPECT_EQ(std::vector<u8>(pixels.begin() + 28, pixels.begin() + 32), (std::vector<u8>{255, 255, 255, 255}));

  // The texture grows: the next draw makes a frame buffer of the new size, and materials see it.
  {
    // The texture is swapped in place under the same resource, so the renderer has to notice the
    // new size by itself. The enclosing block releases the lock before the next draw uses the
    // texture.
    auto guard = target->untyped.lock();
    auto& texture = static_cast<Texture&>(guard->state.as_ok()->data.get());
    texture = *Texture::from_bytes(TextureKind::rectangle(16, 8), TexturePixelKind::RGBA8,
                                   std::vector<u8>(16 * 8 * 4, 0));
  }
  ASSERT_TRUE(renderer.render_ui(request).has_value());
  // Still one: the frame buffer of the old size is replaced, not kept beside the new one.
  EXPECT_EQ(renderer.ui_frame_buffer_count(), 1u);
  gpu = renderer.texture_cache().get(*server, target->untyped);
  ASSERT_NE(gpu, nullptr);
  EXPECT_EQ(gpu->gpu_texture->kind().as_rectangle()->width, 16u);

  // A target nobody holds any more takes its frame buffer and cache entry along.
  const usize cached = renderer.texture_cache().alive_count();
  target.reset();
  // The request carries its own reference to the target, so both must go before the renderer can
  // find it unheld.
  request.render_target.reset();
  const UiRenderRequest after{this, &b.list, std::nullopt, {}};
  Pool<Scene> scenes;
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false, std::span(&after, 1)).has_value());
  EXPECT_EQ(renderer.ui_frame_buffer_count(), 0u);
  EXPECT_EQ(renderer.texture_cache().alive_count(), cached - 1);
}

// Three ways to be unusable: not loaded yet, a texture that is not a rectangle, and a resource
// that is no texture at all. The list is empty, which alone is no error, so the refusal comes from
// the target.
TEST_F(UiRendererTest, InvalidRenderTargetsAreRefused) {
  Renderer renderer = make_renderer();
  const UiDrawList list;
  struct Case {
    const char* name;
    UntypedResource target;
  };
  const Case cases[] = {
      {"pending", UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded)},
      {"cube", texture_resource::new_cube_render_target(4).untyped},
      {"material", standard_widget_material().resource.untyped},
  };
  for (const Case& c : cases) {
    auto drawn = renderer.render_ui({this, &list, c.target, {}});
    ASSERT_FALSE(drawn.has_value()) << c.name;
    EXPECT_EQ(drawn.error().to_string(), FrameworkError::custom("invalid render target state").to_string()) << c.name;
  }
  // A refused target must not leave a frame buffer behind.
  EXPECT_EQ(renderer.ui_frame_buffer_count(), 0u);
}

}  // namespace
}  // namespace torvu::ui_renderer_test
