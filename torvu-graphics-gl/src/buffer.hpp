/*
 * Wraps OpenGL buffers, vertex arrays, queries and pixel read-back in C++ objects that pair a GL
 * name or fence with a weak pointer to the graphics server. The weak pointer means none of these
 * objects keeps the server alive, so it has to be locked before use. A geometry buffer owns its
 * vertex and element buffers and supplies the vertex array, element kind and element count that a
 * draw needs. A read-back owns one buffer plus a fence whose presence marks a transfer in
 * progress.
 */
#pragma once

// OpenGL buffers, geometry buffers, queries and asynchronous read-back.
#include <memory>
#include <optional>
#include <vector>

#include "gl_state.hpp"
#include "torvu-graphics/buffer.hpp"
#include "torvu-graphics/geometry_buffer.hpp"
#include "torvu-graphics/query.hpp"
#include "torvu-graphics/read_buffer.hpp"

namespace torvu {

class GlBuffer final : public GpuBufferTrait {
 public:
  static std::expected<std::unique_ptr<GlBuffer>, FrameworkError> create(GlGraphicsServer& server,
                                                                        const GpuBufferDescriptor& descriptor);
  // Adopts a GL name that already exists and makes no GL calls itself; creation that can fail goes
  // through create, which reports errors in its return value.
  GlBuffer(std::weak_ptr<GlGraphicsServer> server, GLuint id, usize size, BufferKind kind, BufferUsage usage)
      : server_(std::move(server)), id_(id), size_(size), kind_(kind), usage_(usage) {}
  // Copying is deleted because two wrappers would then claim the same GL name.
  GlBuffer(const GlBuffer&) = delete;
  GlBuffer& operator=(const GlBuffer&) = delete;
  ~GlBuffer() override;

  BufferUsage usage() const override { return usage_; }
  BufferKind kind() const override { return kind_; }
  usize size() const override { return size_; }
  std::expected<void, FrameworkError> write_data(std::span<const u8> bytes) override;
  std::expected<void, FrameworkError> read_data(std::span<u8> destination) override;

  GLuint id() const { return id_; }
  GLenum target() const;

 private:
  std::weak_ptr<GlGraphicsServer> server_;
  GLuint id_;
  usize size_;
  BufferKind kind_;
  BufferUsage usage_;
};

class GlGeometryBuffer final : public GpuGeometryBufferTrait {
 public:
  static std::expected<std::shared_ptr<GlGeometryBuffer>, FrameworkError> create(
      GlGraphicsServer& server, const GpuGeometryBufferDescriptor& descriptor);
  GlGeometryBuffer(const GlGeometryBuffer&) = delete;
  GlGeometryBuffer& operator=(const GlGeometryBuffer&) = delete;
  GlGeometryBuffer(std::weak_ptr<GlGraphicsServer> server, GLuint vertex_array, ElementKind kind)
      : server_(std::move(server)), vertex_array_(vertex_array), element_kind_(kind) {}
  ~GlGeometryBuffer() override;

  void set_buffer_data(usize buffer, std::span<const u8> bytes) override;
  usize element_count() const override { return element_count_; }
  void set_triangles(std::span<const TriangleIndices> triangles) override;
  void set_lines(std::span<const LineIndices> lines) override;
  void set_points(std::span<const u32> points) override;
  void set_elements(std::span<const u8> bytes);

  GLuint vertex_array() const { return vertex_array_; }
  // Draws take both the primitive mode and the number of indices per element from this, so it must
  // match the layout of the stored indices.
  ElementKind element_kind() const { return element_kind_; }

 private:
  std::weak_ptr<GlGraphicsServer> server_;
  std::vector<std::unique_ptr<GlBuffer>> vertex_buffers_;
  std::unique_ptr<GlBuffer> element_buffer_;
  // Counted in whole elements, not indices: with three indices per element, 12 indices are 4
  // elements. Draw ranges are checked against it, and at its initial zero a draw of the full range
  // issues no GL draw call.
  usize element_count_ = 0;
  GLuint vertex_array_;
  ElementKind element_kind_;
};

class GlQuery final : public GpuQueryTrait {
 public:
  GlQuery(std::weak_ptr<GlGraphicsServer> server, GLuint id) : id_(id), pipeline_state_(std::move(server)) {}
  GlQuery(const GlQuery&) = delete;
  GlQuery& operator=(const GlQuery&) = delete;
  ~GlQuery() override;

  void begin(QueryKind kind) override;
  void end() override;
  bool is_started() const override { return active_query_.has_value(); }
  std::optional<QueryResult> try_get_result() override;
  // "GlQuery { id: 3, pipeline_state: (Weak), active_query: Some(SamplesPassed) }".
  std::string debug() const;

 private:
  GLuint id_;
  std::weak_ptr<GlGraphicsServer> pipeline_state_;
  // Holds the kind of the query being run; empty means no query is started.
  std::optional<QueryKind> active_query_;
};

class GlAsyncReadBuffer final : public GpuAsyncReadBufferTrait {
 public:
  GlAsyncReadBuffer(std::weak_ptr<GlGraphicsServer> server, std::unique_ptr<GlBuffer> buffer, usize pixel_size,
                    usize pixel_count)
      : pixel_size_(pixel_size), pixel_count_(pixel_count), server_(std::move(server)), buffer_(std::move(buffer)) {}
  GlAsyncReadBuffer(const GlAsyncReadBuffer&) = delete;
  GlAsyncReadBuffer& operator=(const GlAsyncReadBuffer&) = delete;
  ~GlAsyncReadBuffer() override;

  std::expected<void, FrameworkError> schedule_pixels_transfer(const GpuFrameBufferTrait& frame_buffer,
                                                               u32 color_attachment,
                                                               std::optional<Rect<i32>> rect) override;
  bool is_request_running() const override { return request_ != nullptr; }
  std::expected<std::optional<std::vector<u8>>, FrameworkError> try_read() override;

 private:
  // Null means no transfer is pending, which is what is_request_running tests.
  GLsync request_ = nullptr;
  usize pixel_size_;
  usize pixel_count_;
  std::weak_ptr<GlGraphicsServer> server_;
  // Owned here, so the buffer object lives as long as the read-back does.
  std::unique_ptr<GlBuffer> buffer_;
};

const GlBuffer& as_gl_buffer(const GpuBufferTrait& buffer);
const GlGeometryBuffer& as_gl_geometry_buffer(const GpuGeometryBufferTrait& geometry);

}  // namespace torvu
