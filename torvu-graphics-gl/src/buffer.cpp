/*
 * Implements GPU buffers, geometry (a vertex array with its index and vertex buffers), queries and
 * asynchronous pixel read-back on top of the OpenGL entry points. Each object holds a weak
 * reference to its server and locks it before a GL call; when the server is gone, operations
 * return an error, do nothing or panic, and destructors skip the GL release. Buffer sizes are
 * added to and taken from one running total in the server's internals. Geometry relies on GlBuffer
 * leaving its binding in place after a write, and read-back copies pixels into a GlBuffer on the
 * GPU and maps it once a fence has signalled.
 */
#include "buffer.hpp"

#include <cstring>

#include <fmt/format.h>

#include "framebuffer.hpp"
#include "gl_convert.hpp"
#include "texture.hpp"

namespace torvu {

// ---- Buffers -----------------------------------------------------------------------------------

std::expected<std::unique_ptr<GlBuffer>, FrameworkError> GlBuffer::create(GlGraphicsServer& server,
                                                                          const GpuBufferDescriptor& descriptor) {
  auto& in = server.internals();
  GLuint id = 0;
  in.gl.glGenBuffers(1, &id);
  if (id == 0) return std::unexpected(FrameworkError::custom("Unable to create Buffer object"));
  const GLenum target = gl::to_gl(descriptor.kind);
  // glGenBuffers reserves a name; the first bind creates the object, which must exist before it
  // can be labelled.
  in.gl.glBindBuffer(target, id);
  if (in.labels()) in.label(GL_BUFFER, id, descriptor.name);
  // A size of zero allocates no storage; the first non-empty write_data then takes its growing
  // path and allocates.
  if (descriptor.size != 0) {
    in.gl.glBufferData(target, static_cast<GLsizeiptr>(descriptor.size), nullptr, gl::to_gl(descriptor.usage));
  }
  in.gl.glBindBuffer(target, 0);
  // This total has to follow size_ through growth and destruction, because the destructor
  // subtracts whatever size_ holds then.
  in.memory.buffers = checked_add(in.memory.buffers, descriptor.size);
  return std::make_unique<GlBuffer>(in.self, id, descriptor.size, descriptor.kind, descriptor.usage);
}

GLenum GlBuffer::target() const { return gl::to_gl(kind_); }

// Writes from the start of the buffer and grows it when needed. It leaves the buffer bound: for an
// index buffer, that bind is what attaches it to the vertex array bound at the time. Empty input
// returns success before the server is checked and binds nothing.
std::expected<void, FrameworkError> GlBuffer::write_data(std::span<const u8> bytes) {
  if (bytes.empty()) return {};
  auto server = server_.lock();
  if (!server) return std::unexpected(FrameworkError::graphics_server_unavailable());
  auto& in = server->internals();
  const GLenum t = target();
  in.gl.glBindBuffer(t, id_);
  // Growing replaces the storage, and the total swaps the old size for the new: with 100 bytes in
  // total, a 16-byte buffer given 24 bytes makes it 100 - 16 + 24 = 108. A write that fits keeps
  // the storage and size_, so 8 bytes into 16 leave the last 8 as they were.
  if (bytes.size() > size_) {
    in.memory.buffers = checked_add(checked_sub(in.memory.buffers, size_), bytes.size());
    in.gl.glBufferData(t, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), gl::to_gl(usage_));
    size_ = bytes.size();
  } else {
    in.gl.glBufferSubData(t, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
  }
  return {};
}

// Maps the first destination.size() bytes and copies them out, so the caller's span sets the
// length. GL refuses a range beyond the buffer's storage, which ends in the panic below unless a
// recorder is active.
std::expected<void, FrameworkError> GlBuffer::read_data(std::span<u8> destination) {
  auto server = server_.lock();
  if (!server) return std::unexpected(FrameworkError::graphics_server_unavailable());
  if (destination.empty()) return {};
  auto& in = server->internals();
  const GLenum t = target();
  in.gl.glBindBuffer(t, id_);
  const void* mapped = in.gl.glMapBufferRange(t, 0, static_cast<GLsizeiptr>(destination.size()), GL_MAP_READ_BIT);
  if (mapped == nullptr) {
    in.gl.glBindBuffer(t, 0);
    if (in.recording) return {};  // a recorder that does not forward maps nothing
    panic("the driver refused to map a buffer for reading");
  }
  std::memcpy(destination.data(), mapped, destination.size());
  in.gl.glUnmapBuffer(t);
  in.gl.glBindBuffer(t, 0);
  return {};
}

GlBuffer::~GlBuffer() {
  auto server = server_.lock();
  if (!server) return;
  auto& in = server->internals();
  // size_ is the current size, not the one at creation, so the total comes out even after growth.
  in.memory.buffers = checked_sub(in.memory.buffers, size_);
  in.gl.glDeleteBuffers(1, &id_);
}

// Panics on a buffer of another backend; callers get a reference that needs no further check.
const GlBuffer& as_gl_buffer(const GpuBufferTrait& buffer) {
  const auto* gl = dynamic_cast<const GlBuffer*>(&buffer);
  if (gl == nullptr) panic("Must be OpenGL buffer");
  return *gl;
}

// ---- Geometry ----------------------------------------------------------------------------------

std::expected<std::shared_ptr<GlGeometryBuffer>, FrameworkError> GlGeometryBuffer::create(
    GlGraphicsServer& server, const GpuGeometryBufferDescriptor& descriptor) {
  auto& in = server.internals();
  GLuint vao = 0;
  in.gl.glGenVertexArrays(1, &vao);
  if (vao == 0) return std::unexpected(FrameworkError::custom("Unable to create VertexArray object"));
  auto geometry = std::make_shared<GlGeometryBuffer>(in.self, vao, descriptor.elements.kind());
  // Must come before the buffers: the index-buffer binding and the attribute layout set below are
  // stored in the vertex array that is bound. The bind also creates the object that the label
  // refers to.
  in.bind_vertex_array(vao);
  if (in.labels()) in.label(GL_VERTEX_ARRAY, vao, descriptor.name);

  // A failure on the way releases what was made (the geometry's destructor) and leaves no
  // vertex array bound.
  const auto fail = [&](FrameworkError error) -> std::expected<std::shared_ptr<GlGeometryBuffer>, FrameworkError> {
    in.bind_vertex_array(0);
    return std::unexpected(std::move(error));
  };

  auto elements = GlBuffer::create(server, GpuBufferDescriptor{descriptor.name + "ElementBuffer", 0,
                                                               BufferKind::Index, descriptor.element_usage});
  if (!elements) return fail(std::move(elements.error()));
  geometry->element_buffer_ = std::move(*elements);
  // The element buffer was created with size 0, so this write allocates it. create ended by
  // unbinding the index target, and the bind inside write_data is what attaches the buffer to this
  // vertex array.
  if (auto written = geometry->element_buffer_->write_data(descriptor.elements.bytes()); !written) {
    return fail(std::move(written.error()));
  }
  geometry->element_count_ = descriptor.elements.count();

  for (usize i = 0; i < descriptor.buffers.size(); ++i) {
    const VertexBufferDescriptor& vb = descriptor.buffers[i];
    const usize size = vb.data ? vb.data->size() : 0;
    auto buffer = GlBuffer::create(
        server, GpuBufferDescriptor{fmt::format("{}VertexBuffer{}", descriptor.name, i), size, BufferKind::Vertex, vb.usage});
    if (!buffer) return fail(std::move(buffer.error()));
    GlBuffer& b = **buffer;
    // The geometry takes ownership before the write, so a failure releases this buffer too. The
    // reference stays valid because moving the unique_ptr does not move the buffer.
    geometry->vertex_buffers_.push_back(std::move(*buffer));
    if (vb.data) {
      // The buffer was created with exactly this size, so the write fills the existing storage
      // instead of allocating again.
      if (auto written = b.write_data(*vb.data); !written) return fail(std::move(written.error()));
    }
    // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER. create leaves none bound,
    // and write_data may not have run or may have had nothing to write.
    in.gl.glBindBuffer(GL_ARRAY_BUFFER, b.id());
    usize offset = 0;
    for (const AttributeDescriptor& a : vb.attributes) {
      // Attributes are packed in list order, and each must end within element_size, which is also
      // the stride. Three 4-byte components followed by two give offsets 0 and 12 and an end of
      // 20, so an element_size of 20 or more passes; bytes left over act as padding.
      const usize end = checked_add(offset, checked_mul(a.component_count, attribute_kind_size(a.kind)));
      if (end > vb.element_size) return fail(FrameworkError::invalid_attribute_descriptor());
      in.gl.glVertexAttribPointer(a.location, static_cast<GLint>(a.component_count), gl::to_gl(a.kind),
                                  a.normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(vb.element_size),
                                  reinterpret_cast<const void*>(offset));
      in.gl.glVertexAttribDivisor(a.location, a.divisor);
      in.gl.glEnableVertexAttribArray(a.location);
      offset = end;
    }
  }
  // Unbound so that a later index-buffer bind does not change this geometry's vertex array.
  in.bind_vertex_array(0);
  return geometry;
}

void GlGeometryBuffer::set_buffer_data(usize buffer, std::span<const u8> bytes) {
  auto server = server_.lock();
  if (!server) panic("the graphics server is gone: geometry cannot change without it");
  server->internals().bind_vertex_array(vertex_array_);
  if (buffer >= vertex_buffers_.size()) panic("the geometry has no vertex buffer of that index");
  if (!vertex_buffers_[buffer]->write_data(bytes)) panic("the vertex data could not be written");
}

void GlGeometryBuffer::set_elements(std::span<const u8> bytes) {
  auto server = server_.lock();
  if (!server) panic("the graphics server is gone: geometry cannot change without it");
  // The index binding belongs to the bound vertex array, so without this the write would attach
  // this index buffer to whichever geometry was bound last.
  server->internals().bind_vertex_array(vertex_array_);
  if (!element_buffer_->write_data(bytes)) panic("the index data could not be written");
}

void GlGeometryBuffer::set_triangles(std::span<const TriangleIndices> triangles) {
  if (element_kind_ != ElementKind::Triangle) panic("the geometry does not hold triangles");
  // The count is in elements, while set_elements takes bytes. An empty span sets the count to 0
  // and leaves the old index data in the buffer.
  element_count_ = triangles.size();
  set_elements({reinterpret_cast<const u8*>(triangles.data()), triangles.size_bytes()});
}

void GlGeometryBuffer::set_lines(std::span<const LineIndices> lines) {
  if (element_kind_ != ElementKind::Line) panic("the geometry does not hold lines");
  element_count_ = lines.size();
  set_elements({reinterpret_cast<const u8*>(lines.data()), lines.size_bytes()});
}

void GlGeometryBuffer::set_points(std::span<const u32> points) {
  if (element_kind_ != ElementKind::Point) panic("the geometry does not hold points");
  element_count_ = points.size();
  set_elements({reinterpret_cast<const u8*>(points.data()), points.size_bytes()});
}

GlGeometryBuffer::~GlGeometryBuffer() {
  auto server = server_.lock();
  if (!server) return;
  vertex_buffers_.clear();
  auto& in = server->internals();
  {
    // The name goes back to the driver and may come out again for new geometry.
    auto state = in.take();
    // GL falls back to vertex array 0 when the bound one is deleted, so the cache must say the
    // same. If it kept the old name, a new geometry given that name would look already bound and
    // its bind would be skipped.
    if (state->vertex_array == vertex_array_) state->vertex_array = 0;
  }
  in.gl.glDeleteVertexArrays(1, &vertex_array_);
  element_buffer_.reset();
}

const GlGeometryBuffer& as_gl_geometry_buffer(const GpuGeometryBufferTrait& geometry) {
  const auto* gl = dynamic_cast<const GlGeometryBuffer*>(&geometry);
  if (gl == nullptr) panic("the geometry was not made by the OpenGL graphics server");
  return *gl;
}

// ---- Queries -----------------------------------------------------------------------------------

namespace buffer_cpp {

// ES has no GL_SAMPLES_PASSED: a sample count becomes "any sample passed", 0 or 1.
GLenum query_target(const GlGraphicsServer::Internals& in, QueryKind kind) {
  if (in.es()) return GL_ANY_SAMPLES_PASSED;
  return gl::to_gl(kind);
}

}  // namespace buffer_cpp

void GlQuery::begin(QueryKind kind) {
  auto server = pipeline_state_.lock();
  if (!server) return;
  auto& in = server->internals();
  in.gl.glBeginQuery(buffer_cpp::query_target(in, kind), id_);
  // Stays set after end, because try_get_result uses it to choose the form of the result. It is
  // empty until the first begin that finds a server, and end and try_get_result do nothing before
  // that.
  active_query_ = kind;
}

void GlQuery::end() {
  if (!active_query_) return;
  auto server = pipeline_state_.lock();
  if (!server) return;
  auto& in = server->internals();
  in.gl.glEndQuery(buffer_cpp::query_target(in, *active_query_));
}

std::optional<QueryResult> GlQuery::try_get_result() {
  auto server = pipeline_state_.lock();
  if (!server || !active_query_) return std::nullopt;
  auto& gl = server->internals().gl;
  GLuint available = 0;
  // Asking for availability first keeps this from blocking, since reading GL_QUERY_RESULT too
  // early waits for the GPU. Nullopt means there is no result yet, no query was begun, or the
  // server is gone.
  gl.glGetQueryObjectuiv(id_, GL_QUERY_RESULT_AVAILABLE, &available);
  if (available == 0) return std::nullopt;
  GLuint value = 0;
  gl.glGetQueryObjectuiv(id_, GL_QUERY_RESULT, &value);
  if (*active_query_ == QueryKind::SamplesPassed) return QueryResult{QueryResult::SamplesPassed{value}};
  return QueryResult{QueryResult::AnySamplesPassed{value != 0}};
}

std::string GlQuery::debug() const {
  return fmt::format("GlQuery {{ id: {}, pipeline_state: (Weak), active_query: {} }}", id_,
                     active_query_ ? fmt::format("Some({})", query_kind_name(*active_query_)) : "None");
}

GlQuery::~GlQuery() {
  auto server = pipeline_state_.lock();
  if (!server) return;
  auto& in = server->internals();
  auto state = in.take();
  // The name is handed to the server's free list instead of being deleted here.
  state->free_queries.push_back(id_);
}

// ---- Asynchronous read-back --------------------------------------------------------------------

std::expected<void, FrameworkError> GlAsyncReadBuffer::schedule_pixels_transfer(const GpuFrameBufferTrait& frame_buffer,
                                                                                u32 color_attachment,
                                                                                std::optional<Rect<i32>> rect) {
  // One transfer at a time: while one is pending, a new request returns success without starting,
  // and try_read delivers the earlier pixels.
  if (request_ != nullptr) return {};
  auto server = server_.lock();
  if (!server) panic("the graphics server is gone: pixels cannot be read without it");
  auto& in = server->internals();
  const GlFrameBuffer& fb = as_gl_frame_buffer(frame_buffer);
  if (color_attachment >= fb.color_attachments().size()) {
    return std::unexpected(FrameworkError::custom(
        fmt::format("Framebuffer {} does not have {} color attachment!", fb.id(), color_attachment)));
  }
  const Attachment& attachment = fb.color_attachments()[color_attachment];
  const GpuTextureKind texture_kind = attachment.texture->kind();
  const auto* size = texture_kind.as_rectangle();
  if (size == nullptr) return std::unexpected(FrameworkError::custom("Only rectangular textures can be read from GPU!"));
  const PixelKind kind = attachment.texture->pixel_kind();
  const usize attachment_size = image_2d_size_bytes(kind, size->width, size->height);
  const usize buffer_size = checked_mul(pixel_size_, pixel_count_);
  // The buffer must match the whole attachment even when rect asks for less. For 4-byte pixels at
  // 64 by 32, both sides must be 8192 bytes.
  if (attachment_size != buffer_size) {
    return std::unexpected(FrameworkError::custom(
        fmt::format("Pixel buffer size {} does not match the size {} of the color attachment {} of the frame buffer {}",
                    buffer_size, attachment_size, color_attachment, fb.id())));
  }
  const auto plan = plan_pixel_read(in, kind);
  // glReadPixels writes straight into the buffer and try_read returns those bytes unchanged, so
  // there is no step at which a conversion could run.
  if (!plan || plan->convert) {
    return std::unexpected(FrameworkError::custom(fmt::format(
        "Pixels of the kind {} cannot be read into a pixel buffer on this context", pixel_kind_name(kind))));
  }
  in.gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_->id());
  in.bind_read_frame_buffer(fb.id());
  in.gl.glReadBuffer(GL_COLOR_ATTACHMENT0 + color_attachment);
  const Rect<i32> area = rect.value_or(Rect<i32>(0, 0, static_cast<i32>(size->width), static_cast<i32>(size->height)));
  // Rows are packed without padding, as the size check assumes. With an alignment of 4, a row of
  // five 3-byte pixels would take 16 bytes instead of 15.
  in.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // With a pack buffer bound, the last argument is an offset into it, so null means its start. The
  // bind is undone afterwards, or later reads into client memory would have their pointer taken as
  // an offset.
  in.gl.glReadPixels(area.x(), area.y(), area.w(), area.h(), plan->format, plan->type, nullptr);
  in.gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // The fence signals once the commands before it, including the read, have completed. A non-null
  // request_ marks a pending transfer.
  request_ = in.gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  return {};
}

// Polls without waiting. An empty optional means the transfer is still running, none was
// scheduled, or the server is gone; finished pixels are handed out once, since request_ is then
// cleared and a new transfer can be scheduled.
std::expected<std::optional<std::vector<u8>>, FrameworkError> GlAsyncReadBuffer::try_read() {
  auto server = server_.lock();
  if (!server || request_ == nullptr) return std::optional<std::vector<u8>>();
  auto& gl = server->internals().gl;
  // The zero timeout makes this a check of the fence and not a wait.
  const GLenum status = gl.glClientWaitSync(request_, 0, 0);
  if (status == GL_TIMEOUT_EXPIRED) return std::optional<std::vector<u8>>();
  if (status == GL_WAIT_FAILED) {
    // The bytes in the buffer are not the transfer's: report it instead of handing them out.
    gl.glDeleteSync(request_);
    request_ = nullptr;
    return std::unexpected(FrameworkError::custom("The pixel transfer failed: the driver reported GL_WAIT_FAILED"));
  }
  std::vector<u8> bytes(checked_mul(pixel_size_, pixel_count_));
  if (auto read = buffer_->read_data(bytes); !read) return std::unexpected(std::move(read.error()));
  gl.glDeleteSync(request_);
  request_ = nullptr;
  return std::optional<std::vector<u8>>(std::move(bytes));
}

GlAsyncReadBuffer::~GlAsyncReadBuffer() {
  if (request_ == nullptr) return;
  if (auto server = server_.lock()) server->internals().gl.glDeleteSync(request_);
}

}  // namespace torvu
