#include "torvu-graphics-gl/server.hpp"

#include <gtest/gtest.h>

#include "gl_helpers.hpp"
#include "gl_state.hpp"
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

}  // namespace
}  // namespace torvu
