/*
 * Draws, clears, blits and reads back through frame buffers on a real driver, and compares both
 * the pixels and the GL calls issued. The fixture adds a quad of two triangles, a flat-colour
 * program and its uniform buffer to the context and server of its base. Many tests first bring the
 * server's state cache to a known point with a draw or clear, then start a recorder, so that its
 * counts show just what the next step sends. Expectations differ between desktop GL and ES where
 * ES lacks a function.
 */
#include "framebuffer.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "gl_helpers.hpp"
#include "torvu-graphics-gl/gl_recorder.hpp"
#include "torvu-graphics/uniform.hpp"

namespace torvu {
namespace {

using test::GlTest;

// Without culling, depth test and depth writes every fragment of the quad reaches the target, so
// tests can start here and switch on just the state they are about.
DrawParameters plain_parameters() {
  DrawParameters p;
  p.cull_face.reset();
  p.depth_test.reset();
  p.depth_write = false;
  return p;
}

class FrameBufferTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // A skip or failed assertion in the base SetUp returns from that function alone, so the
    // missing server has to be noticed here before it is used.
    if (!server) return;
    quad = test::make_quad(*server);
    program = server->create_program("Flat", test::kQuadVertex, 0, test::kFlatFragment, 0, test::flat_resources())
                  .value();
    // Created with size 0: the first set_color makes it grow to the block's size, so a colour must
    // be set before the first draw.
    uniforms = server->create_buffer(GpuBufferDescriptor{"Uniforms", 0, BufferKind::Uniform, BufferUsage::DynamicDraw})
                   .value();
  }
  // A failed assertion here marks the test as failed but returns from this helper alone, and the
  // test goes on.
  void set_color(glm::vec4 color) {
    UniformBuffer<StaticUniformStorage<256>> block;
    block.push(color);
    auto bytes = block.finish().value();
    ASSERT_TRUE(uniforms->write_data(bytes));
  }
  // The size is that of the viewport and must match the target's for the quad to cover it; both
  // helpers default to 4. The error is handed back unopened, so tests can check refused draws too.
  std::expected<DrawCallStatistics, FrameworkError> draw(GpuFrameBufferTrait& fb, const DrawParameters& params,
                                                         ElementRange range = ElementRange::full(), i32 size = 4) {
    const std::array<ResourceBinding, 1> bindings{ResourceBinding::buffer(*uniforms, 0)};
    const std::array<ResourceBindGroup, 1> groups{ResourceBindGroup{bindings}};
    return fb.draw(*quad, test::viewport(size, size), *program, params, groups, range);
  }
  GpuFrameBuffer color_target(PixelKind kind, usize size = 4) {
    auto texture = server->create_2d_render_target("Color", kind, size, size).value();
    return server->create_frame_buffer(std::nullopt, {Attachment::color(texture)}).value();
  }

  // These members are destroyed with the fixture object, after TearDown has already dropped the
  // server, so they rely on their destructors coping without one.
  GpuGeometryBuffer quad;
  GpuProgram program;
  GpuBuffer uniforms;
};

TEST_F(FrameBufferTest, DrawsThroughTheProgramAndItsUniformBlock) {
  auto fb = color_target(PixelKind::RGBA8);
  set_color(glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
  auto stats = draw(*fb, plain_parameters());
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->triangles, 2u);
  const auto pixels = fb->read_pixels(ReadTarget::color(0)).value();
  EXPECT_EQ(pixels[0], 255);
  // 0.5 * 255 is 127.5, which a driver may round either way, hence the tolerance of 1.
  EXPECT_NEAR(pixels[1], 128, 1);
  EXPECT_EQ(pixels[2], 0);
}

TEST_F(FrameBufferTest, SecondIdenticalDrawIssuesNoStateCalls) {
  auto fb = color_target(PixelKind::RGBA8);
  set_color(glm::vec4(1.0f));
  DrawParameters params = plain_parameters();
  // Blending, culling, depth and stencil are all set away from the plain parameters, so that a
  // piece of state issued again on each draw would show up in the recorder.
  params.blend = BlendParameters{
      BlendFunc{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
      BlendEquation{}};
  params.cull_face = CullFace::Back;
  params.depth_test = CompareFunc::Less;
  params.stencil_test = StencilFunc{CompareFunc::Always, 1, 0xFF};
  ASSERT_TRUE(draw(*fb, params));
  GlCallRecorder recorder(*server);
  // Taken after the first draw has set everything up, so equality at the end means that the second
  // one changed no counted state.
  const PipelineStatistics before = server->pipeline_statistics();
  ASSERT_TRUE(draw(*fb, params));
  // Binding the uniform block and drawing are the two calls allowed to repeat; the message names
  // any other.
  for (const auto& [name, count] : recorder.calls()) {
    EXPECT_TRUE(name == "glBindBufferBase" || name == "glDrawElements") << name << " issued " << count << " times";
  }
  EXPECT_EQ(recorder.count("glDrawElements"), 1u);
  EXPECT_EQ(server->pipeline_statistics(), before);
}

TEST_F(FrameBufferTest, OnlyChangedStencilPartsAreIssued) {
  auto fb = color_target(PixelKind::RGBA8);
  set_color(glm::vec4(1.0f));
  DrawParameters params = plain_parameters();
  // This draw puts the stencil state in the cache, so the recorder sees differences from it and
  // not the first set-up.
  ASSERT_TRUE(draw(*fb, params));
  GlCallRecorder recorder(*server);
  params.stencil_op.write_mask = 0x0F;
  ASSERT_TRUE(draw(*fb, params));
  EXPECT_EQ(recorder.count("glStencilMask"), 1u);
  EXPECT_EQ(recorder.count("glStencilOp"), 0u);
  recorder.reset();
  // Now the mask and one action change together, and each of the two functions must be called
  // once. The reset before it drops the counts of the previous draw.
  params.stencil_op.write_mask = 0xF0;
  params.stencil_op.zpass = StencilAction::Replace;
  ASSERT_TRUE(draw(*fb, params));
  EXPECT_EQ(recorder.count("glStencilMask"), 1u);
  EXPECT_EQ(recorder.count("glStencilOp"), 1u);
}

TEST_F(FrameBufferTest, ElementRangesAreChecked) {
  auto fb = color_target(PixelKind::RGBA8);
  set_color(glm::vec4(1.0f));
  // The quad has 2 triangles. Starting at 1 and taking 2 would end at 3, and the error carries
  // just these numbers: start 1, end 3, total 2.
  EXPECT_EQ(draw(*fb, plain_parameters(), ElementRange::specific(1, 2)).error(),
            FrameworkError::invalid_element_range(1, 3, 2));
  GlCallRecorder recorder(*server);
  // An empty range is no error: the draw succeeds with 0 triangles and issues no draw call.
  auto nothing = draw(*fb, plain_parameters(), ElementRange::specific(1, 0));
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->triangles, 0u);
  EXPECT_EQ(recorder.count("glDrawElements"), 0u);
  const std::array<ResourceBinding, 1> bindings{ResourceBinding::buffer(*uniforms, 0)};
  const std::array<ResourceBindGroup, 1> groups{ResourceBindGroup{bindings}};
  auto instanced =
      fb->draw_instances(10, *quad, test::viewport(4, 4), *program, plain_parameters(), groups, ElementRange::full());
  ASSERT_TRUE(instanced);
  // The statistics count all instances: 10 times the 2 triangles of the quad.
  EXPECT_EQ(instanced->triangles, 20u);
}

TEST_F(FrameBufferTest, SeveralRunsDrawAsOneCallAndAreCheckedFirst) {
  auto fb = color_target(PixelKind::RGBA8);
  set_color(glm::vec4(1.0f));
  // Counts pixels with full red, stepping 4 bytes per RGBA8 pixel. It reads the frame buffer and
  // so issues GL calls itself, which is why it is called after the check for an empty recorder.
  const auto lit_pixels = [&] {
    const auto pixels = fb->read_pixels(ReadTarget::color(0)).value();
    usize lit = 0;
    for (usize i = 0; i < pixels.size(); i += 4) lit += pixels[i] == 255 ? 1 : 0;
    return lit;
  };
  fb->clear(test::viewport(4, 4), Color{0, 0, 0, 0}, std::nullopt, std::nullopt);
  GlCallRecorder recorder(*server);
  // A run past the end refuses the whole draw before any call.
  EXPECT_EQ(draw(*fb, plain_parameters(), ElementRange::several({{0, 1}, {1, 2}})).error(),
            FrameworkError::invalid_element_range(1, 3, 2));
  EXPECT_TRUE(recorder.calls().empty());
  EXPECT_EQ(lit_pixels(), 0u);
  // One triangle of the quad lights a part of it; both runs light it all.
  auto one = draw(*fb, plain_parameters(), ElementRange::several({{0, 0}, {1, 1}}));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->triangles, 1u);
  // Which pixels along the diagonal belong to this triangle is up to the rasteriser's rules, so
  // the count is just bounded: more than none, fewer than all 16.
  const usize half = lit_pixels();
  EXPECT_GT(half, 0u);
  EXPECT_LT(half, 16u);
  // Drops the calls of the draw and read-back above, so the counts at the end belong to the draw
  // of both runs.
  recorder.reset();
  auto both = draw(*fb, plain_parameters(), ElementRange::several({{0, 1}, {1, 1}}));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->triangles, 2u);
  EXPECT_EQ(lit_pixels(), 16u);
  // ES has no multi-draw: each run is a draw of its own there.
  EXPECT_EQ(recorder.count("glMultiDrawElements"), es() ? 0u : 1u);
  EXPECT_EQ(recorder.count("glDrawElements"), es() ? 2u : 0u);
}

TEST_F(FrameBufferTest, ClearsTheBackBufferThroughTheCache) {
  auto back = server->back_buffer();
  GlCallRecorder recorder(*server);
  // Calls are still counted but no longer reach the driver.
  recorder.set_forwarding(false);  // a surfaceless context has no back buffer to clear
  back->clear(test::viewport(1, 1), std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(recorder.count("glClear"), 1u);  // an empty mask is still cleared
  back->clear(test::viewport(1, 1), std::nullopt, 0.5f, std::nullopt);
  // The same depth as just before: glClear has to run again, but the clear value is already set in
  // the server's cache, so the function that sets it is counted once for both.
  back->clear(test::viewport(1, 1), std::nullopt, 0.5f, std::nullopt);
  EXPECT_EQ(recorder.count(es() ? "glClearDepthf" : "glClearDepth"), 1u);
}

// Plain glClear is undefined for integer targets, so they need the integer form. The red of 255
// must arrive as the number 255, not as the normalised 1.0 it means for RGBA8.
TEST_F(FrameBufferTest, UnsignedTargetsClearWithIntegers) {
  auto fb = color_target(PixelKind::R32UI);
  fb->clear(test::viewport(4, 4), Color{255, 0, 0, 255}, std::nullopt, std::nullopt);
  const auto pixels = fb->read_pixels(ReadTarget::color(0)).value();
  u32 value = 0;
  // Copies the first pixel, as the byte vector gives no right to read it as a u32 in place.
  std::memcpy(&value, pixels.data(), 4);
  EXPECT_EQ(value, 255u);
}

TEST_F(FrameBufferTest, GBufferWithDepthStencilIsComplete) {
  // Normalised, half-float and integer targets side by side: the one clear colour has to be given
  // to each in the form its kind needs.
  const std::array<PixelKind, 5> kinds{PixelKind::RGBA8, PixelKind::RGBA8, PixelKind::RGBA16F, PixelKind::RGBA8,
                                       PixelKind::R8UI};
  std::vector<Attachment> colors;
  for (PixelKind kind : kinds) colors.push_back(Attachment::color(server->create_2d_render_target("G", kind, 8, 8).value()));
  auto depth = server->create_2d_render_target("Depth", PixelKind::D24S8, 8, 8).value();
  auto fb = server->create_frame_buffer(Attachment::depth_stencil(depth), colors);
  ASSERT_TRUE(fb) << fb.error().to_string();
  (*fb)->clear(test::viewport(8, 8), Color{0, 255, 0, 255}, 1.0f, 0);
  for (usize i = 0; i < kinds.size(); ++i) {
    const auto pixels = (*fb)->read_pixels(ReadTarget::color(i));
    ASSERT_TRUE(pixels) << i;
    // Sizes follow the attachment's own kind on ES as well: 64 pixels give 512 bytes for RGBA16F
    // and 64 for R8UI.
    EXPECT_EQ(pixels->size(), image_2d_size_bytes(kinds[i], 8, 8));
  }
  // The five attachments have the indices 0 to 4, so 5 is the first to be refused.
  EXPECT_FALSE((*fb)->read_pixels(ReadTarget::color(5)));
  if (!es()) {  // ES reads no depth
    const auto depth_pixels = (*fb)->read_pixels(ReadTarget::depth());
    ASSERT_TRUE(depth_pixels);
    u32 value = 0;
    std::memcpy(&value, depth_pixels->data(), 4);
    // Depth sits in the upper 24 bits and stencil in the lower 8. The shift drops the stencil, and
    // a depth of 1.0 is the largest 24-bit value.
    EXPECT_EQ(value >> 8, 0xFFFFFFu);
  }
}

TEST_F(FrameBufferTest, CubeFacesAreTargetedOneByOne) {
  auto cube = server->create_cube_render_target("Cube", PixelKind::R16F, 4).value();
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(cube)}).value();
  for (u8 face = 0; face < 6; ++face) {
    fb->set_cubemap_face(0, static_cast<CubeMapFace>(face), 0);
    // The red values run from 0 to 5 * 40 = 200, so they fit a byte, and face 0 is the one cleared
    // to zero.
    fb->clear(test::viewport(4, 4), Color{static_cast<u8>(face * 40), 0, 0, 255}, std::nullopt, std::nullopt);
  }
  auto flat = color_target(PixelKind::R16F);
  for (u8 face = 0; face < 6; ++face) {
    fb->set_cubemap_face(0, static_cast<CubeMapFace>(face), 0);
    // Each face is copied to a plain 2D target and read from there. The three flags ask for colour
    // without depth and stencil.
    fb->blit_to(*flat, 0, 0, 4, 4, 0, 0, 4, 4, true, false, false);
    const auto pixels = flat->read_pixels(ReadTarget::color(0)).value();
    ASSERT_EQ(pixels.size(), 4u * 4u * 2u);
    u16 half = 0;
    std::memcpy(&half, pixels.data(), 2);
    const u16 expected_zero = 0;
    // A half float of 0 has all bits clear. If choosing a face had no effect, all clears would hit
    // the same image and face 0 would show the 200 of the last one.
    if (face == 0) {
      EXPECT_EQ(half, expected_zero);
    } else {
      EXPECT_NE(half, expected_zero) << "face " << int(face);
    }
  }
}

TEST_F(FrameBufferTest, NarrowRowsReadBackPackedTightly) {
  // RGB8 rows of 3 pixels are 9 bytes: not a multiple of 4.
  auto texture = server->create_2d_render_target("Rgb", PixelKind::RGB8, 3, 3).value();
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(texture)}).value();
  fb->clear(test::viewport(3, 3), Color{1, 2, 3, 255}, std::nullopt, std::nullopt);
  const auto pixels = fb->read_pixels(ReadTarget::color(0)).value();
  // Three rows of 9 bytes are 27. Rows padded to a multiple of 4 would start at 0, 12 and 24, and
  // the loop below would meet wrong bytes from the second row on.
  ASSERT_EQ(pixels.size(), 27u);
  for (usize i = 0; i < 27; i += 3) {
    EXPECT_EQ(pixels[i], 1);
    EXPECT_EQ(pixels[i + 2], 3);
  }
}

TEST_F(FrameBufferTest, BlitWithNothingToCopyStillIssuesTheBlit) {
  auto a = color_target(PixelKind::RGBA8);
  auto b = color_target(PixelKind::RGBA8);
  GlCallRecorder recorder(*server);
  // All three flags are false, so the blit's mask is empty, and still the call must reach GL.
  a->blit_to(*b, 0, 0, 4, 4, 0, 0, 4, 4, false, false, false);
  EXPECT_EQ(recorder.count("glBlitFramebuffer"), 1u);
}

TEST_F(FrameBufferTest, ANewFrameBufferWithARecycledNameIsReallyBound) {
  auto first = color_target(PixelKind::RGBA8);
  first->clear(test::viewport(4, 4), Color{0, 0, 0, 255}, std::nullopt, std::nullopt);
  // Read while the frame buffer is still alive, just for the failure message below.
  const GLuint old_name = as_gl_frame_buffer(*first).id();
  first.reset();
  auto second = color_target(PixelKind::RGBA8);
  GlCallRecorder recorder(*server);
  second->clear(test::viewport(4, 4), Color{9, 0, 0, 255}, std::nullopt, std::nullopt);
  // GL falls back to frame buffer 0 when the bound one is deleted. A cache that still held the old
  // name would skip this bind if the second got the same one, and the clear would go to frame
  // buffer 0.
  EXPECT_EQ(recorder.count("glBindFramebuffer"), 1u) << "old name " << old_name;
  EXPECT_EQ(second->read_pixels(ReadTarget::color(0)).value()[0], 9);
}

TEST_F(FrameBufferTest, DepthOnlyFrameBufferDrawsToNone) {
  auto depth = server->create_2d_render_target("Depth", PixelKind::D32F, 4, 4).value();
  GlCallRecorder recorder(*server);
  auto fb = server->create_frame_buffer(Attachment::depth(depth), {});
  ASSERT_TRUE(fb);
  // A new frame buffer object draws to colour attachment 0 by default, so one without colours has
  // to be told once that it draws to none.
  EXPECT_EQ(recorder.count("glDrawBuffers"), 1u);
  // The exact 2 relies on the fresh server of each test: nothing before has bound a frame buffer.
  EXPECT_EQ(server->pipeline_statistics().framebuffer_binding_changes, 2u);  // the new one, then 0 again
}

}  // namespace
}  // namespace torvu
