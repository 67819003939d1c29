/*
 * Runs buffers, geometry buffers, queries and asynchronous read-back against a real driver.
 * Results are checked through the public interface, the server's memory counter and a recorder
 * that counts GL calls while it is alive. Two tests release an object and create another one, to
 * catch state kept under a GL name that has been given out again.
 */
#include "buffer.hpp"

#include <cstring>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "gl_helpers.hpp"
#include "torvu-graphics-gl/gl_recorder.hpp"

namespace torvu {
namespace {

using test::GlTest;

class BufferTest : public GlTest {};

// The longer write of 100 bytes replaces the 64 of the descriptor, in the buffer as in the memory
// counter. The shorter one overwrites the front and leaves both at 100.
TEST_F(BufferTest, WritesGrowTheBufferOnlyWhenLonger) {
  auto buffer = server->create_buffer(GpuBufferDescriptor{"B", 64, BufferKind::Uniform, BufferUsage::DynamicDraw}).value();
  EXPECT_EQ(server->memory_usage().buffers, 64u);
  std::vector<u8> hundred(100, 7);
  ASSERT_TRUE(buffer->write_data(hundred));
  EXPECT_EQ(buffer->size(), 100u);
  EXPECT_EQ(server->memory_usage().buffers, 100u);
  std::vector<u8> ten(10, 1);
  ASSERT_TRUE(buffer->write_data(ten));
  EXPECT_EQ(buffer->size(), 100u);
  // Twelve bytes reach past the 10 just written: index 9 is the last new byte, index 10 the first
  // one left from the longer write.
  std::vector<u8> read(12);
  ASSERT_TRUE(buffer->read_data(read));
  EXPECT_EQ(read[9], 1);
  EXPECT_EQ(read[10], 7);  // the old tail stays
  {
    // The recorder is made after the earlier writes, so it sees the empty write alone, which must
    // reach no GL function.
    GlCallRecorder recorder(*server);
    ASSERT_TRUE(buffer->write_data({}));
    EXPECT_EQ(recorder.total(), 0u);
  }
  buffer.reset();
  EXPECT_EQ(server->memory_usage().buffers, 0u);
}

// The fixture's pointer is the owner of the server, and the buffer and the scope outlive it here.
// Their calls must report the missing server, and their destructors must get by without it.
TEST_F(BufferTest, ObjectsOutlivingTheServerAreInert) {
  auto buffer = server->create_buffer(GpuBufferDescriptor{"B", 4, BufferKind::Vertex, BufferUsage::StaticDraw}).value();
  auto scope = server->begin_scope("Pass");
  server.reset();
  std::vector<u8> bytes(4);
  EXPECT_EQ(buffer->write_data(bytes).error(), FrameworkError::graphics_server_unavailable());
  EXPECT_TRUE(buffer->write_data({}));  // empty writes succeed whatever the server
  EXPECT_EQ(buffer->read_data(bytes).error(), FrameworkError::graphics_server_unavailable());
}  // the scope and the buffer go without touching GL

TEST_F(BufferTest, AttributesMustFitTheVertex) {
  const std::array<TriangleIndices, 1> triangle{{{0, 1, 2}}};
  GpuGeometryBufferDescriptor d;
  d.name = "G";
  d.elements = ElementsDescriptor::triangles(triangle);
  VertexBufferDescriptor vb;
  // Three floats at offset 0 need 12 bytes, so a vertex of 8 is refused and one of exactly 12
  // accepted. Nothing else in the descriptor changes between the two calls.
  vb.attributes = {AttributeDescriptor{0, AttributeKind::Float, 3, false, 0}};
  vb.element_size = 8;
  d.buffers.push_back(vb);
  EXPECT_EQ(server->create_geometry_buffer(d).error(), FrameworkError::invalid_attribute_descriptor());
  d.buffers[0].element_size = 12;
  auto geometry = server->create_geometry_buffer(d).value();
  EXPECT_EQ(geometry->element_count(), 1u);
  // The indices are all zero, which is enough: the count must follow the new data from 1 to 5.
  const std::array<TriangleIndices, 5> five{};
  geometry->set_triangles(five);
  EXPECT_EQ(geometry->element_count(), 5u);
  // The panic happens in the child process of the death test, so this one carries on.
  EXPECT_DEATH(geometry->set_lines({}), "does not hold lines");
}

// GL may give the second quad the vertex array name the first one freed. If the server still took
// that name for the bound one, it would skip the bind and the new indices would go to the wrong
// vertex array, as the element buffer binding is part of it.
TEST_F(BufferTest, NewGeometryWithARecycledVertexArrayIsBound) {
  auto first = test::make_quad(*server);
  first.reset();
  auto second = test::make_quad(*server);
  GlCallRecorder recorder(*server);
  const std::array<TriangleIndices, 1> one{{{0, 1, 2}}};
  second->set_triangles(one);
  EXPECT_EQ(recorder.count("glBindVertexArray"), 1u);
}

TEST_F(BufferTest, QueriesArePolledAndTheirNamesRecycled) {
  auto query = server->create_query().value();
  // A query that was never begun has no result and does not count as started.
  EXPECT_FALSE(query->try_get_result());
  EXPECT_FALSE(query->is_started());
  auto texture = server->create_2d_render_target("C", PixelKind::RGBA8, 4, 4).value();
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(texture)}).value();
  auto quad = test::make_quad(*server);
  auto program =
      server->create_program("Flat", test::kQuadVertex, 0, test::kFlatFragment, 0, test::flat_resources()).value();
  // The contents are never written: the query counts covered samples, whatever their colour.
  auto uniforms = server->create_buffer(GpuBufferDescriptor{"U", 16, BufferKind::Uniform, BufferUsage::StaticDraw}).value();
  const std::array<ResourceBinding, 1> bindings{ResourceBinding::buffer(*uniforms, 0)};
  const std::array<ResourceBindGroup, 1> groups{ResourceBindGroup{bindings}};
  DrawParameters params;
  params.cull_face.reset();
  params.depth_test.reset();
  query->begin(QueryKind::SamplesPassed);
  ASSERT_TRUE(fb->draw(*quad, test::viewport(4, 4), *program, params, groups, ElementRange::full()));
  query->end();
  EXPECT_TRUE(query->is_started());
  server->finish();  // the next "frame": the result is there now
  const auto result = query->try_get_result();
  ASSERT_TRUE(result);
  if (es()) {  // ES counts no samples: any-samples-passed stands in
    EXPECT_EQ(result->value.index(), 0u);
    EXPECT_EQ(std::get<QueryResult::SamplesPassed>(result->value).count, 1u);
  } else {
    // The quad covers the whole 4x4 target with culling and depth test off, so 4 * 4 = 16 samples
    // pass.
    EXPECT_EQ(std::get<QueryResult::SamplesPassed>(result->value).count, 16u);
  }

  GlCallRecorder recorder(*server);
  // Releasing the query hands its name back to the server, and the next query takes it without a
  // GL call. That one stays alive, so the third finds no spare name and has to generate one.
  query.reset();
  auto reused = server->create_query().value();
  EXPECT_EQ(recorder.count("glGenQueries"), 0u);
  auto fresh = server->create_query().value();
  EXPECT_EQ(recorder.count("glGenQueries"), 1u);
}

TEST_F(BufferTest, AsynchronousReadBackWaitsForItsFence) {
  auto texture = server->create_2d_render_target("C", PixelKind::RGBA8, 3, 2).value();
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(texture)}).value();
  fb->clear(test::viewport(3, 2), Color{5, 6, 7, 8}, std::nullopt, std::nullopt);
  // Four bytes per pixel and 3 * 2 = 6 pixels make 24 bytes, the size of the colour attachment.
  auto reader = server->create_async_read_buffer("Read", 4, 6).value();
  // Having nothing to read is an empty optional inside a success, not an error.
  EXPECT_EQ(reader->try_read().value(), std::nullopt);  // nothing scheduled
  ASSERT_TRUE(reader->schedule_pixels_transfer(*fb, 0, std::nullopt));
  EXPECT_TRUE(reader->is_request_running());
  ASSERT_TRUE(reader->schedule_pixels_transfer(*fb, 0, std::nullopt));  // ignored while running
  server->finish();
  const auto bytes = reader->try_read();
  ASSERT_TRUE(bytes);
  // The first check rules out an error, this one a transfer that is not done yet.
  ASSERT_TRUE(*bytes);
  ASSERT_EQ((*bytes)->size(), 24u);
  EXPECT_EQ((**bytes)[0], 5);
  // The last byte is the alpha of the sixth pixel, so the transfer reached the end of the image.
  EXPECT_EQ((**bytes)[23], 8);
  EXPECT_FALSE(reader->is_request_running());

  // Room for 5 pixels is 20 bytes against the 24 of the attachment, so the transfer is refused
  // when scheduled.
  auto wrong = server->create_async_read_buffer("Wrong", 4, 5).value();
  const auto mismatch = wrong->schedule_pixels_transfer(*fb, 0, std::nullopt);
  ASSERT_FALSE(mismatch);
  EXPECT_TRUE(mismatch.error().name().starts_with(
      "Pixel buffer size 20 does not match the size 24 of the color attachment 0 of the frame buffer"));
  // The frame buffer has just attachment 0, so index 1 names nothing.
  EXPECT_EQ(wrong->schedule_pixels_transfer(*fb, 1, std::nullopt).error().kind(), FrameworkError::Kind::Custom);
}

}  // namespace
}  // namespace torvu
