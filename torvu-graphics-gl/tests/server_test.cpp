#include "torvu-graphics-gl/server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "gl_helpers.hpp"
#include "gl_state.hpp"
#include "texture.hpp"
#include "torvu-core/loaded_modules.hpp"
#include "torvu-graphics-gl/gl_recorder.hpp"

namespace torvu {
namespace {

using test::GlTest;

class ServerTest : public GlTest {};

TEST_F(ServerTest, StartsWithZeroCountersAndTheRequestedKind) {
  EXPECT_EQ(server->pipeline_statistics(), PipelineStatistics{});
  EXPECT_EQ(server->memory_usage(), MemoryUsage{});
  EXPECT_EQ(server->gl_kind(), context->kind());
  const ServerCapabilities caps = server->capabilities();
  EXPECT_GE(caps.max_uniform_block_size, 16384u);
  EXPECT_GT(caps.uniform_buffer_offset_alignment, 0u);
}

TEST_F(ServerTest, ClearsAndReadsBackPixels) {
  auto target = server->create_2d_render_target("Color", PixelKind::RGBA8, 4, 2).value();
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(target)}).value();
  fb->clear(test::viewport(4, 2), Color{10, 20, 30, 40}, std::nullopt, std::nullopt);
  const auto pixels = fb->read_pixels(ReadTarget::color(0));
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->size(), 4u * 2u * 4u);
  for (usize i = 0; i < pixels->size(); i += 4) {
    EXPECT_EQ((*pixels)[i], 10);
    EXPECT_EQ((*pixels)[i + 3], 40);
  }
}

}  // namespace
}  // namespace torvu

namespace torvu {
namespace {

TEST_F(ServerTest, TextureUnitCacheBindsOncePerChange) {
  GlCallRecorder recorder(*server);
  recorder.set_forwarding(false);  // names 7 and 9 are no real textures
  server->set_texture(3, GL_TEXTURE_2D, 7);
  server->set_texture(3, GL_TEXTURE_2D, 7);
  EXPECT_EQ(recorder.count("glActiveTexture"), 1u);
  EXPECT_EQ(recorder.count("glBindTexture"), 1u);
  EXPECT_EQ(server->pipeline_statistics().texture_binding_changes, 1u);
  server->set_texture(3, GL_TEXTURE_CUBE_MAP, 9);  // unbinds the 2D texture first
  EXPECT_EQ(recorder.count("glBindTexture"), 3u);
  EXPECT_EQ(server->pipeline_statistics().texture_binding_changes, 3u);
  recorder.reset();
  server->set_texture(0, GL_TEXTURE_2D, 0);
  EXPECT_EQ(recorder.total(), 0u);
  EXPECT_DEATH(server->set_texture(32, GL_TEXTURE_2D, 1), "texture unit 32");
}

TEST_F(ServerTest, PolygonModeIsCachedPerFace) {
  GlCallRecorder recorder(*server);
  server->set_polygon_fill_mode(PolygonFace::FrontAndBack, PolygonFillMode::Fill);
  EXPECT_EQ(recorder.count("glPolygonMode"), 0u);
  server->set_polygon_fill_mode(PolygonFace::Front, PolygonFillMode::Line);
  server->set_polygon_fill_mode(PolygonFace::FrontAndBack, PolygonFillMode::Line);
  server->set_polygon_fill_mode(PolygonFace::Back, PolygonFillMode::Line);
  // A core profile sets both faces together, so the later calls find Line in place; ES has no
  // polygon mode at all.
  EXPECT_EQ(recorder.count("glPolygonMode"), es() ? 0u : 1u);
}

TEST_F(ServerTest, InvalidatingZeroesTheCountersOnly) {
  auto texture = server->create_2d_render_target("T", PixelKind::RGBA8, 2, 2).value();
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(texture)}).value();
  fb->clear(Rect<i32>(0, 0, 2, 2), Color{}, std::nullopt, std::nullopt);
  EXPECT_NE(server->pipeline_statistics(), PipelineStatistics{});
  server->invalidate_resource_bindings_cache();
  EXPECT_EQ(server->pipeline_statistics(), PipelineStatistics{});
  GlCallRecorder recorder(*server);
  fb->clear(Rect<i32>(0, 0, 2, 2), Color{}, std::nullopt, std::nullopt);
  EXPECT_EQ(recorder.count("glBindFramebuffer"), 0u);  // still bound
}

TEST_F(ServerTest, SwapIntervalFallsBackFromAdaptive) {
  std::vector<i32> asked;
  GlServerParams params;
  params.context = context->gl_context();
  params.vsync = VSync::Adaptive;
  params.context.set_swap_interval = [&](i32 interval) -> std::expected<void, std::string> {
    asked.push_back(interval);
    if (interval < 0) return std::unexpected(std::string("negative intervals unsupported"));
    return {};
  };
  int swaps = 0;
  params.context.swap_buffers = [&]() -> std::expected<void, std::string> {
    ++swaps;
    return {};
  };
  auto other = GlGraphicsServer::create(params).value();
  EXPECT_EQ(asked, (std::vector<i32>{-1, 1}));
  EXPECT_TRUE(other->swap_buffers());
  EXPECT_EQ(swaps, 1);
  params.vsync = VSync::On;
  params.context.set_swap_interval = [](i32) -> std::expected<void, std::string> {
    return std::unexpected(std::string("refused"));
  };
  EXPECT_DEATH(GlGraphicsServer::create(params), "set_swap_interval\\(Wait\\(1\\)\\) failed");
}

TEST_F(ServerTest, ARunTimeSwapIntervalRefusalComesBackAsText) {
  std::vector<i32> asked;
  GlServerParams params;
  params.context = context->gl_context();
  params.vsync = VSync::Off;
  bool refuse = false;
  params.context.set_swap_interval = [&](i32 interval) -> std::expected<void, std::string> {
    asked.push_back(interval);
    if (refuse) return std::unexpected(std::string("driver says no"));
    return {};
  };
  auto other = GlGraphicsServer::create(params).value();
  refuse = true;
  const std::expected<void, std::string> refused = other->try_set_swap_interval(-1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "driver says no");
  refuse = false;
  EXPECT_TRUE(other->try_set_swap_interval(1));
  EXPECT_EQ(asked, (std::vector<i32>{0, -1, 1}));
  // An off-screen context has no swap interval: every request is taken.
  EXPECT_TRUE(server->try_set_swap_interval(-1));
}

TEST_F(ServerTest, MissingEntryPointsStopWithTheirName) {
  GlServerParams params;
  params.context = context->gl_context();
  auto real = params.context.get_proc_address;
  params.context.get_proc_address = [real](const char* name) -> void* {
    return std::string_view(name) == "glFlush" ? nullptr : real(name);
  };
  auto partial = GlGraphicsServer::create(params).value();
  EXPECT_DEATH(partial->flush(), "called glFlush but it was not loaded.");
}

// Software rasterisers sample without anisotropy, found by the renderer string; hardware and
// unknown drivers keep the usual 16.
TEST(GlAnisotropyLimit, LowOnlyForSoftwareRasterisers) {
  struct Case {
    std::string_view renderer;
    f32 limit;
  };
  for (const Case& c : {
           Case{"llvmpipe (LLVM 15.0.6, 256 bits)", 1.0f},
           Case{"softpipe", 1.0f},
           Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 16.0f},
           Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", 16.0f},
           Case{"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", 16.0f},
           Case{"", 16.0f},
       }) {
    EXPECT_EQ(gl::max_anisotropy_of(c.renderer), c.limit) << c.renderer;
  }
}

// The limit reaches the driver: on llvmpipe (the test context) every sampler holds 1, whatever
// it asks for.
TEST_F(ServerTest, SamplersHoldTheDriversAnisotropyLimit) {
  if (!server->has_extension("GL_EXT_texture_filter_anisotropic") &&
      !server->has_extension("GL_ARB_texture_filter_anisotropic"))
    GTEST_SKIP() << "no anisotropic filtering on this context";
  using GetSamplerParameterfv = void (*)(GLuint, GLenum, GLfloat*);
  const auto get = reinterpret_cast<GetSamplerParameterfv>(context->proc("glGetSamplerParameterfv"));
  ASSERT_NE(get, nullptr);
  for (const auto& [asked, held] : {std::pair{16.0f, 1.0f}, std::pair{1.5f, 1.0f}, std::pair{1.0f, 1.0f}}) {
    GpuSamplerDescriptor descriptor;
    descriptor.anisotropy = asked;
    const GpuSampler sampler = server->create_sampler(descriptor).value();
    GLfloat value = 0.0f;
    get(as_gl_sampler(*sampler).id(), GL_TEXTURE_MAX_ANISOTROPY, &value);
    EXPECT_EQ(value, held) << "asked " << asked;
  }
}

// A floor 40 m wide and 400 m long under an eye 1.7 m above it, looking along it, drawn at
// 240 x 135 (the scenario clients' small window) with a single-level 1024 x 1024 checker
// tiled once a metre and a sampler asking for anisotropy 16. At any limit above 1 llvmpipe
// sums the whole footprint of the far pixels at level 0: about 40 s for this frame at limits 2
// and 16; with its limit of 1 the frame takes a fraction of a second.
TEST_F(ServerTest, AFarTiledFloorDrawsPromptlyOnTheSoftwareRasteriser) {
  constexpr u32 kWidth = 240, kHeight = 135, kSide = 1024;
  std::vector<u8> checker(usize{kSide} * kSide * 4);
  for (u32 i = 0; i < kSide * kSide; ++i) {
    const u8 v = ((i % kSide) / 2 + (i / kSide) / 2) % 2 ? 220 : 30;
    checker[i * 4 + 0] = checker[i * 4 + 1] = checker[i * 4 + 2] = v;
    checker[i * 4 + 3] = 255;
  }
  GpuTextureDescriptor texture_descriptor;
  texture_descriptor.name = "Checker";
  texture_descriptor.kind = GpuTextureKind::rectangle(kSide, kSide);
  texture_descriptor.data = std::span<const u8>(checker);
  const GpuTexture texture = server->create_texture(texture_descriptor).value();
  GpuSamplerDescriptor sampler_descriptor;
  sampler_descriptor.min_filter = TextureMinificationFilter::LinearMipMapLinear;
  sampler_descriptor.mag_filter = TextureMagnificationFilter::Linear;
  sampler_descriptor.s_wrap_mode = sampler_descriptor.t_wrap_mode = TextureWrapMode::Repeat;
  sampler_descriptor.anisotropy = 16.0f;
  const GpuSampler sampler = server->create_sampler(sampler_descriptor).value();

  // The quad's corners become the floor's; the projection is a 60-degree one at 16:9.
  constexpr std::string_view kFloorVertex = R"(
layout(location = 0) in vec2 position;
out vec2 uv;
void main() {
  vec3 p = vec3(position.x * 20.0, -1.7, -(position.y * 0.5 + 0.5) * 400.0 - 0.5);
  uv = p.xz;
  float f = 1.0 / tan(radians(30.0));
  gl_Position = vec4(p.x * f * 135.0 / 240.0, p.y * f, -p.z * 1.0002 - 0.20002, -p.z);
})";
  ShaderResourceDefinition tex;
  tex.name = ImmutableString("tex");
  tex.kind = ShaderResourceKind::Texture{SamplerKind::Sampler2D, SamplerFallback::White};
  const std::vector<ShaderResourceDefinition> resources{tex};
  auto program = server
                     ->create_program("Floor", kFloorVertex, 0,
                                      "in vec2 uv;\nout vec4 fragColor;\nvoid main() { fragColor = texture(tex, uv); }\n",
                                      0, resources)
                     .value();
  auto target = server->create_2d_render_target("Out", PixelKind::RGBA8, kWidth, kHeight).value();
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(target)}).value();
  fb->clear(test::viewport(kWidth, kHeight), Color{0, 0, 0, 255}, std::nullopt, std::nullopt);
  auto quad = test::make_quad(*server);
  const std::array<ResourceBinding, 1> bindings{ResourceBinding::texture(*texture, *sampler, 0)};
  const std::array<ResourceBindGroup, 1> groups{ResourceBindGroup{bindings}};
  DrawParameters params;
  params.cull_face.reset();
  params.depth_test.reset();
  ASSERT_TRUE(fb->draw(*quad, test::viewport(kWidth, kHeight), *program, params, groups, ElementRange::full()));
  const auto pixels = fb->read_pixels(ReadTarget::color(0)).value();

  // Without levels the far floor aliases (no filter can help that), but it is drawn: the lower
  // half is floor, the upper half the cleared sky.
  u32 floor_pixels = 0, sky_pixels = 0;
  for (u32 y = 0; y < kHeight; ++y)
    for (u32 x = 0; x < kWidth; ++x) {
      const bool lit = pixels[(usize{y} * kWidth + x) * 4] != 0;
      if (y < kHeight / 2 - 4) floor_pixels += lit;  // read back bottom row first
      if (y > kHeight / 2 + 8) sky_pixels += lit;
    }
  EXPECT_GT(floor_pixels, kWidth * (kHeight / 2 - 4) * 9 / 10);
  EXPECT_EQ(sky_pixels, 0u);
}

usize process_threads() {
  return static_cast<usize>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
}

// A joined thread leaves the kernel's list a moment after its join returns.
usize process_threads_once_settled(usize expected) {
  usize now = process_threads();
  for (int i = 0; i < 200 && now != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    now = process_threads();
  }
  return now;
}

// The display lives while a context does and ends with the last one, and llvmpipe's threads with
// it (any left running at exit crash LeakSanitizer's check); the driver stays loaded.
TEST(EglTestContextLife, TheLastContextToGoEndsTheDriversThreadsAndLeavesTheDriverLoaded) {
  const usize before = process_threads();
  auto first = test::EglTestContext::create(test::requested_gl_kind());
  if (!first) GTEST_SKIP() << first.error();
  const usize running = process_threads();
  EXPECT_GT(running, before) << "llvmpipe rasterises on threads of its own";
  auto second = test::EglTestContext::create(test::requested_gl_kind());
  ASSERT_TRUE(second) << second.error();
  const std::vector<std::string> loaded = loaded_modules();
  first->reset();
  EXPECT_EQ(process_threads(), running) << "the display ended under a context still alive";
  second->reset();
  EXPECT_EQ(process_threads_once_settled(before), before);
  std::vector<std::string> unloaded;
  const std::vector<std::string> after = loaded_modules();
  std::ranges::copy_if(loaded, std::back_inserter(unloaded),
                       [&](const std::string& path) { return std::ranges::find(after, path) == after.end(); });
  EXPECT_EQ(unloaded, std::vector<std::string>{});
}

}  // namespace
}  // namespace torvu
