/*
 * Exercises GPU textures through the server inherited from the test base: upload, sampling, size
 * checks, memory accounting, unit bindings and mipmaps. The pixel tests follow one path: bytes in
 * CPU memory or a clear fill a texture, a quad or a blit carries it into a small colour target,
 * and the target is read back and compared with numbers worked out by hand. The byte helpers build
 * whole mip levels from one texel or one compressed block. Several tests also compare the server's
 * texture byte counter with exact totals, so a texture left alive would upset them.
 */
#include "texture.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "gl_helpers.hpp"
#include "torvu-graphics-gl/gl_recorder.hpp"

namespace torvu {
namespace {

using test::GlTest;

// Adds a draw-and-read-back probe to the base fixture, so a test can compare what a shader sees
// with the bytes it uploaded.
class TextureTest : public GlTest {
 protected:
  // Samples the middle of `texture` over a 2x2 RGBA32F target; the colour read there.
  std::array<f32, 4> sample(const GpuTexture& texture, bool unsigned_integer) {
    // An integer sampler yields whole numbers, so that variant divides by 255: a stored 7 comes
    // back as 7/255, and the filled-in alpha of 1 as 1/255. Expected values for unsigned kinds
    // must use the same scale.
    const std::string fragment =
        unsigned_integer ? "in vec2 uv;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(texture(tex, uv)) / 255.0; }\n"
                         : "in vec2 uv;\nout vec4 fragColor;\nvoid main() { fragColor = texture(tex, uv); }\n";
    ShaderResourceDefinition tex;
    tex.name = ImmutableString("tex");
    // The sampler kind has to agree with the texture's format; GL leaves the result undefined when
    // an integer texture is read through a float sampler.
    tex.kind = ShaderResourceKind::Texture{unsigned_integer ? SamplerKind::USampler2D : SamplerKind::Sampler2D,
                                           SamplerFallback::White};
    const std::vector<ShaderResourceDefinition> resources{tex};
    auto program = server->create_program("Sample", test::kQuadVertex, 0, fragment, 0, resources).value();
    // A float target keeps values above 1, such as the 2.0 in the RGB32F case, which a normalised
    // target would clamp.
    auto target = server->create_2d_render_target("Out", PixelKind::RGBA32F, 2, 2).value();
    auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(target)}).value();
    auto sampler = server->create_sampler(GpuSamplerDescriptor{}).value();
    auto quad = test::make_quad(*server);
    const std::array<ResourceBinding, 1> bindings{ResourceBinding::texture(*texture, *sampler, 0)};
    const std::array<ResourceBindGroup, 1> groups{ResourceBindGroup{bindings}};
    DrawParameters params;
    // The defaults cull back faces and test depth with Less. Both are switched off so that neither
    // the quad's winding nor its depth can discard the draw.
    params.cull_face.reset();
    params.depth_test.reset();
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(fb->draw(*quad, test::viewport(2, 2), *program, params, groups, ElementRange::full()));
    const auto pixels = fb->read_pixels(ReadTarget::color(0)).value();
    std::array<f32, 4> out{};
    // 16 bytes are the four f32 channels of the first pixel. The caller's textures have one colour
    // throughout, so one pixel is enough.
    std::memcpy(out.data(), pixels.data(), 16);
    return out;
  }
};

// Copies the object's raw bytes in the machine's own byte order, so T must be trivially copyable
// and free of padding. A count of 0 gives an empty vector.
template <class T>
std::vector<u8> repeat(const T& texel, usize count) {
  std::vector<u8> out(sizeof(T) * count);
  for (usize i = 0; i < count; ++i) std::memcpy(out.data() + i * sizeof(T), &texel, sizeof(T));
  return out;
}

// Repeats the whole group, not each byte: {64, 128} with a count of 2 gives 64, 128, 64, 128.
std::vector<u8> bytes_of(std::initializer_list<u8> bytes, usize count) {
  std::vector<u8> out;
  for (usize i = 0; i < count; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// Takes only arrays, whose elements lie back to back: three u16 make a 6-byte texel.
template <class T, usize N>
std::vector<u8> texels(const std::array<T, N>& texel, usize count) {
  return repeat(texel, count);
}

// One 4x4 DXT1 block of a single colour (both end points the same 565 colour).
std::array<u8, 8> dxt1_block(u16 color) {
  // The first end point goes in low byte first. The last four bytes are the texel indices; zero
  // selects the first end point for all 16 texels, so the second end point, left at 0, never
  // shows.
  return {static_cast<u8>(color), static_cast<u8>(color >> 8), 0, 0, 0, 0, 0, 0};
}

// The layers of a depth array are drawn into one at a time (each cleared to a depth of its own)
// and read back and sampled by layer: no layer's drawing reaches another.
TEST_F(TextureTest, DepthArrayLayersAreDrawnAndSampledOneByOne) {
  GpuTextureDescriptor d;
  d.name = "Layers";
  d.kind = GpuTextureKind::rectangle_array(4, 4, 3);
  d.pixel_kind = PixelKind::D32F;
  auto layers = server->create_texture(d);
  ASSERT_TRUE(layers) << layers.error().to_string();
  // Three layers of 4x4 texels at 4 bytes each: 192 bytes.
  EXPECT_EQ(image_size_bytes(PixelKind::D32F, d.kind), 3u * 4u * 4u * 4u);
  // Distinct values, so a mix-up of layers shows, and exact in binary, so the read-back can be
  // compared tightly.
  const std::array<f32, 3> depths{0.25f, 0.5f, 0.75f};
  // Kept until all three layers are cleared. Reading only afterwards is what reveals a clear that
  // also touched an earlier layer.
  std::vector<GpuFrameBuffer> frame_buffers;
  for (usize i = 0; i < depths.size(); ++i) {
    auto fb = server->create_frame_buffer(Attachment::depth_layer(*layers, i), {});
    ASSERT_TRUE(fb) << fb.error().to_string();
    (*fb)->clear(test::viewport(4, 4), std::nullopt, depths[i], std::nullopt);
    frame_buffers.push_back(*fb);
  }
  // The direct depth read-back is skipped on ES; there the sampling below is the only check of the
  // layers.
  for (usize i = 0; i < depths.size() && !es(); ++i) {
    const auto pixels = frame_buffers[i]->read_pixels(ReadTarget::depth());
    ASSERT_TRUE(pixels) << i;
    ASSERT_EQ(pixels->size(), 4u * 4u * 4u);
    f32 value = 0.0f;
    // Byte 20 is float number 5, which is row 1, column 1 of the 4x4 layer: an inner texel rather
    // than a corner.
    std::memcpy(&value, pixels->data() + 20, 4);
    EXPECT_FLOAT_EQ(value, depths[i]) << i;
  }
  ShaderResourceDefinition tex;
  tex.name = ImmutableString("tex");
  tex.kind = ShaderResourceKind::Texture{SamplerKind::Sampler2DArray, SamplerFallback::White};
  const std::vector<ShaderResourceDefinition> resources{tex};
  // The third texture coordinate selects the layer, so a single draw puts layers 0, 1 and 2 into
  // red, green and blue.
  const std::string fragment =
      "in vec2 uv;\nout vec4 fragColor;\nvoid main() {\n"
      "  fragColor = vec4(texture(tex, vec3(uv, 0.0)).r, texture(tex, vec3(uv, 1.0)).r,\n"
      "                   texture(tex, vec3(uv, 2.0)).r, 1.0);\n}\n";
  auto program = server->create_program("Layers", test::kQuadVertex, 0, fragment, 0, resources);
  ASSERT_TRUE(program) << program.error().to_string();
  auto target = server->create_2d_render_target("Out", PixelKind::RGBA32F, 2, 2).value();
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(target)}).value();
  // Nearest filtering returns a stored depth unblended and needs no mip levels.
  GpuSamplerDescriptor nearest;
  nearest.mag_filter = TextureMagnificationFilter::Nearest;
  nearest.min_filter = TextureMinificationFilter::Nearest;
  auto sampler = server->create_sampler(nearest).value();
  auto quad = test::make_quad(*server);
  const std::array<ResourceBinding, 1> bindings{ResourceBinding::texture(**layers, *sampler, 0)};
  const std::array<ResourceBindGroup, 1> groups{ResourceBindGroup{bindings}};
  DrawParameters params;
  params.cull_face.reset();
  params.depth_test.reset();
  ASSERT_TRUE(fb->draw(*quad, test::viewport(2, 2), **program, params, groups, ElementRange::full()));
  const auto pixels = fb->read_pixels(ReadTarget::color(0)).value();
  std::array<f32, 4> out{};
  std::memcpy(out.data(), pixels.data(), 16);
  // Channel i holds layer i, following the order in the fragment shader.
  for (usize i = 0; i < depths.size(); ++i) EXPECT_NEAR(out[i], depths[i], 1e-6f) << i;
}

TEST_F(TextureTest, EveryPixelKindUploadsAndSamples) {
  struct Case {
    PixelKind kind;
    std::vector<u8> texel_bytes;  // the whole 4x4 level
    // Channels the format lacks are expected as 0 for green and blue and 1 for alpha; the
    // luminance kinds repeat their value in all three colours.
    std::array<f32, 4> expected;
  };
  // Texels in a 4x4 level. Block-compressed kinds use a count of 1 instead, since one block covers
  // the whole level.
  constexpr usize n = 16;
  // The sRGB decoding of 128/255: ((0.50196 + 0.055) / 1.055) ^ 2.4. An upload treated as linear
  // would read about 0.502.
  const f32 srgb_128 = 0.21586f;
  const u16 half_half = 0x3800;  // 0.5
  const u16 half_quarter = 0x3400;  // 0.25
  // The alpha half comes first, with all bits set for opaque, then an ordinary colour block in
  // pure red.
  std::array<u8, 16> dxt3{};
  std::fill(dxt3.begin(), dxt3.begin() + 8, 0xFF);
  std::memcpy(dxt3.data() + 8, dxt1_block(0xF800).data(), 8);
  // The first alpha end point is 255 and the zero indices select it, so alpha reads 1; the colour
  // half is pure green.
  std::array<u8, 16> dxt5{255, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(dxt5.data() + 8, dxt1_block(0x07E0).data(), 8);
  // Same scheme for a single channel: zero indices select the first end point, 128. The
  // two-channel block below is a red block followed by a green one.
  const std::array<u8, 8> bc4{128, 0, 0, 0, 0, 0, 0, 0};
  const std::array<u8, 16> bc5{128, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0};
  // Each part is a small float with only its exponent set, biased by 15: 15 gives 1.0, 14 gives
  // 0.5, 13 gives 0.25. Red and green have 6 mantissa bits but blue only 5, hence the different
  // shift.
  const u32 r11g11b10 = (15u << 6) | ((14u << 6) << 11) | ((13u << 5) << 22);  // 1.0, 0.5, 0.25
  // Red is in the lowest bits and the 2-bit alpha in the highest, where 3 means 1.0.
  const u32 rgb10a2 = 1023u | (512u << 10) | (0u << 20) | (3u << 30);
  // Depth fills the upper 24 bits, 0x800000 being about half the range; the low byte is stencil,
  // which must not leak into the sampled depth.
  const u32 d24s8 = (0x800000u << 8) | 0x12u;
  const std::vector<Case> cases{
      {PixelKind::R32F, repeat(0.25f, n), {0.25f, 0, 0, 1}},
      {PixelKind::R32UI, repeat(u32{7}, n), {7 / 255.0f, 0, 0, 1 / 255.0f}},
      {PixelKind::R16F, repeat(half_half, n), {0.5f, 0, 0, 1}},
      {PixelKind::D32F, repeat(0.75f, n), {0.75f, 0, 0, 1}},
      {PixelKind::D16, repeat(u16{0x8000}, n), {0.5f, 0, 0, 1}},
      {PixelKind::D24S8, repeat(d24s8, n), {0.5f, 0, 0, 1}},
      {PixelKind::RGBA8, bytes_of({64, 128, 192, 255}, n), {64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 1}},
      {PixelKind::SRGBA8, bytes_of({128, 128, 128, 255}, n), {srgb_128, srgb_128, srgb_128, 1}},
      {PixelKind::RGB8, bytes_of({64, 128, 192}, n), {64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 1}},
      {PixelKind::SRGB8, bytes_of({128, 0, 255}, n), {srgb_128, 0, 1, 1}},
      {PixelKind::BGRA8, bytes_of({192, 128, 64, 255}, n), {64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 1}},
      {PixelKind::BGR8, bytes_of({192, 128, 64}, n), {64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 1}},
      {PixelKind::RG8, bytes_of({64, 128}, n), {64 / 255.0f, 128 / 255.0f, 0, 1}},
      {PixelKind::LuminanceAlpha8, bytes_of({128, 64}, n), {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 64 / 255.0f}},
      {PixelKind::LuminanceAlpha16, texels(std::array<u16, 2>{0x8000, 0x4000}, n), {0.5f, 0.5f, 0.5f, 0.25f}},
      {PixelKind::RG16, texels(std::array<u16, 2>{0x8000, 0x4000}, n), {0.5f, 0.25f, 0, 1}},
      {PixelKind::RG16F, texels(std::array<u16, 2>{half_half, half_quarter}, n), {0.5f, 0.25f, 0, 1}},
      {PixelKind::R8, bytes_of({128}, n), {128 / 255.0f, 0, 0, 1}},
      {PixelKind::Luminance8, bytes_of({128}, n), {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}},
      {PixelKind::Luminance16, repeat(u16{0x8000}, n), {0.5f, 0.5f, 0.5f, 1}},
      {PixelKind::R8UI, bytes_of({9}, n), {9 / 255.0f, 0, 0, 1 / 255.0f}},
      {PixelKind::R16, repeat(u16{0x4000}, n), {0.25f, 0, 0, 1}},
      {PixelKind::RGB16, texels(std::array<u16, 3>{0x8000, 0x4000, 0xFFFF}, n), {0.5f, 0.25f, 1, 1}},
      {PixelKind::RGBA16, texels(std::array<u16, 4>{0x8000, 0x4000, 0xFFFF, 0xFFFF}, n), {0.5f, 0.25f, 1, 1}},
      {PixelKind::DXT1RGB, repeat(dxt1_block(0xF800), 1), {1, 0, 0, 1}},
      {PixelKind::DXT1RGBA, repeat(dxt1_block(0x001F), 1), {0, 0, 1, 1}},
      {PixelKind::DXT3RGBA, repeat(dxt3, 1), {1, 0, 0, 1}},
      {PixelKind::DXT5RGBA, repeat(dxt5, 1), {0, 1, 0, 1}},
      {PixelKind::RGB32F, texels(std::array<f32, 3>{0.5f, 0.25f, 2.0f}, n), {0.5f, 0.25f, 2.0f, 1}},
      {PixelKind::RGBA32F, texels(std::array<f32, 4>{0.5f, 0.25f, 2.0f, 0.75f}, n), {0.5f, 0.25f, 2.0f, 0.75f}},
      {PixelKind::RGB16F, texels(std::array<u16, 3>{half_half, half_quarter, 0x3C00}, n), {0.5f, 0.25f, 1, 1}},
      {PixelKind::RGBA16F, texels(std::array<u16, 4>{half_half, half_quarter, 0x3C00, half_half}, n),
       {0.5f, 0.25f, 1, 0.5f}},
      {PixelKind::R8RGTC, repeat(bc4, 1), {128 / 255.0f, 0, 0, 1}},
      {PixelKind::RG8RGTC, repeat(bc5, 1), {128 / 255.0f, 64 / 255.0f, 0, 1}},
      {PixelKind::R11G11B10F, repeat(r11g11b10, n), {1.0f, 0.5f, 0.25f, 1}},
      {PixelKind::RGB10A2, repeat(rgb10a2, n), {1.0f, 512 / 1023.0f, 0, 1}},
  };
  // A pixel kind added without a case stops the test here. Only the number is compared, so list
  // each kind exactly once.
  ASSERT_EQ(cases.size(), kPixelKindCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(pixel_kind_name(c.kind)));
    GpuTextureDescriptor d;
    d.name = "Texel";
    d.kind = GpuTextureKind::rectangle(4, 4);
    d.pixel_kind = c.kind;
    // The span only points into the case's vector, which outlives the creation call.
    d.data = std::span<const u8>(c.texel_bytes);
    auto texture = server->create_texture(d);
    ASSERT_TRUE(texture) << texture.error().to_string();
    const auto got = sample(*texture, is_unsigned_integer(c.kind));
    // Depth textures read their depth in red; the other channels of depth samples differ
    // between drivers.
    const usize channels = is_depth(c.kind) ? 1 : 4;
    // The tolerance absorbs rounding, such as 0x8000/65535 being slightly more than the 0.5
    // listed.
    for (usize i = 0; i < channels; ++i) EXPECT_NEAR(got[i], c.expected[i], 0.01f) << "channel " << i;
  }
}

TEST_F(TextureTest, DataLengthMustMatchEveryLevel) {
  struct Case {
    GpuTextureKind kind;
    PixelKind pixel_kind;
    usize mip_count;
    usize expected;
  };
  // Totals run over all levels and faces. RGBA8 at 4x4 with three levels is 64 + 16 + 4 = 84; DXT1
  // needs a full 8-byte block even for the 2x2 and 1x1 levels, so 3 x 8 = 24; the cube is 6 faces
  // x 2 x 2 x 2 bytes = 48.
  const std::vector<Case> cases{
      {GpuTextureKind::rectangle(4, 4), PixelKind::RGBA8, 3, 84},
      {GpuTextureKind::rectangle(4, 4), PixelKind::RGBA8, 0, 64},  // 0 levels count as 1
      {GpuTextureKind::rectangle(4, 4), PixelKind::DXT1RGB, 3, 24},
      {GpuTextureKind::cube(2), PixelKind::RG8, 1, 48},
  };
  for (const Case& c : cases) {
    GpuTextureDescriptor d;
    d.kind = c.kind;
    d.pixel_kind = c.pixel_kind;
    d.mip_count = c.mip_count;
    // One byte short is the closest miss, and the error must report both the expected and the
    // actual length.
    std::vector<u8> short_data(c.expected - 1);
    d.data = std::span<const u8>(short_data);
    auto refused = server->create_texture(d);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), FrameworkError::invalid_texture_data(c.expected, c.expected - 1));
    std::vector<u8> data(c.expected);
    d.data = std::span<const u8>(data);
    // The returned texture is a temporary that dies with this statement, which the counter check
    // after the loop relies on.
    EXPECT_TRUE(server->create_texture(d));
  }
  EXPECT_EQ(server->memory_usage().textures, 0u);  // every texture made here is gone again
}

// Uncompressed textures can be created without data, as the next test does; a compressed kind is
// refused, and the refusal must leave the byte counter untouched.
TEST_F(TextureTest, CompressedKindWithoutDataIsEmptyTextureData) {
  GpuTextureDescriptor d;
  d.kind = GpuTextureKind::rectangle(4, 4);
  d.pixel_kind = PixelKind::DXT5RGBA;
  EXPECT_EQ(server->create_texture(d).error(), FrameworkError::empty_texture_data());
  EXPECT_EQ(server->memory_usage().textures, 0u);
}

TEST_F(TextureTest, MemoryCounterFollowsReuploads) {
  GpuTextureDescriptor d;
  d.kind = GpuTextureKind::rectangle(2, 2);
  auto texture = server->create_texture(d).value();
  // 2 x 2 texels at the 4 bytes of the default pixel kind.
  EXPECT_EQ(server->memory_usage().textures, 16u);
  std::vector<u8> bigger(8 * 8 * 4);
  ASSERT_TRUE(texture->set_data(GpuTextureKind::rectangle(8, 8), PixelKind::RGBA8, 1, std::span<const u8>(bigger)));
  // The new size replaces the old one: 8 x 8 x 4 = 256, not 256 + 16.
  EXPECT_EQ(server->memory_usage().textures, 256u);
  texture.reset();  // released with what it holds now: no underflow
  EXPECT_EQ(server->memory_usage().textures, 0u);
}

// The server remembers what each unit has bound so it can skip repeated binds. GL may hand a
// deleted name out again, so a stale entry could make a later bind of a new texture look
// redundant.
TEST_F(TextureTest, ReleasingATextureEmptiesEveryUnitThatHeldIt) {
  auto texture = server->create_2d_render_target("T", PixelKind::RGBA8, 2, 2).value();
  // Fetched before the release, while the object still exists.
  const GLuint name = as_gl_texture(*texture).name();
  server->set_texture(0, GL_TEXTURE_2D, name);
  server->set_texture(5, GL_TEXTURE_2D, name);
  texture.reset();
  // Started after the release, so the calls made while deleting the texture are not counted.
  GlCallRecorder recorder(*server);
  server->set_texture(0, GL_TEXTURE_2D, 0);  // already empty in the cache: nothing to issue
  server->set_texture(5, GL_TEXTURE_2D, 0);
  EXPECT_EQ(recorder.total(), 0u);
}

// OpenGL ES has no 1D textures, so creation must fail there with an error and succeed on desktop
// GL.
TEST_F(TextureTest, OneDimensionalTexturesAreRefusedOnEs) {
  GpuTextureDescriptor d;
  d.kind = GpuTextureKind::line(4);
  auto texture = server->create_texture(d);
  EXPECT_EQ(texture.has_value(), !es());
  if (es()) {
    EXPECT_EQ(texture.error().kind(), FrameworkError::Kind::Custom);
  }
}

TEST_F(TextureTest, MipmapsAreGeneratedFromLevelZero) {
  GpuTextureDescriptor d;
  d.kind = GpuTextureKind::rectangle(4, 4);
  d.mip_count = 3;
  // 84 bytes are the RGBA8 levels 4x4, 2x2 and 1x1: 64 + 16 + 4.
  std::vector<u8> data(84, 0);
  std::fill(data.begin(), data.begin() + 64, 200);  // level 0 bright, levels 1 and 2 black
  d.data = std::span<const u8>(data);
  auto texture = server->create_texture(d).value();
  // Must overwrite the black levels that were uploaded. Averaging a uniform 200 gives 200 again,
  // so the expected value needs no allowance for the filter.
  server->generate_mipmap(texture);
  // Level 2 now comes from level 0: read it through a frame buffer attached at level 2.
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment{AttachmentKind::Color, texture, 2, {}}});
  ASSERT_TRUE(fb);
  std::vector<u8> level2;
  (*fb)->blit_to(**fb, 0, 0, 1, 1, 0, 0, 1, 1, false, false, false);
  // 1x1 matches the size of level 2, so the blit into it copies one texel without scaling.
  auto out = server->create_2d_render_target("Out", PixelKind::RGBA8, 1, 1).value();
  auto out_fb = server->create_frame_buffer(std::nullopt, {Attachment::color(out)}).value();
  (*fb)->blit_to(*out_fb, 0, 0, 1, 1, 0, 0, 1, 1, true, false, false);
  const auto pixels = out_fb->read_pixels(ReadTarget::color(0)).value();
  // Would be 0 if the uploaded level 2 had survived.
  EXPECT_EQ(pixels[0], 200);
}

}  // namespace
}  // namespace torvu
