#pragma once

// Coloured debug line segments over a finished picture: a CPU copy of the lines as vertices and
// index pairs, one geometry buffer of line elements, one draw call with the "Debug" shader
// (depth tested against the target, never written, no blending).
//
//   auto debug = DebugRenderer::create(server).value();
//   debug.set_lines(scene.drawing_context.lines);
//   debug.render(server, uniforms, viewport, *frame_buffer, view_projection, resources);
#include <array>
#include <expected>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"

namespace torvu {

class UniformBufferCache;
struct RendererResources;

// 16 bytes: position, then colour as four bytes.
struct DebugVertex {
  glm::vec3 position{0.0f};
  std::array<u8, 4> color{};
};
static_assert(sizeof(DebugVertex) == 16);

class DebugRenderer {
 public:
  // An empty "DebugGeometryBuffer".
  static std::expected<DebugRenderer, FrameworkError> create(GraphicsServer& server);

  // Replaces the content: line i gives vertices 2i and 2i + 1. The lists keep their capacity.
  void set_lines(std::span<const Line> lines);
  // One draw of every line into `target`, also when there are none.
  std::expected<RenderPassStatistics, FrameworkError> render(GraphicsServer& server, UniformBufferCache& cache,
                                                             Rect<i32> viewport, GpuFrameBufferTrait& target,
                                                             const glm::mat4& view_projection,
                                                             const RendererResources& resources);

  const std::vector<DebugVertex>& vertices() const { return vertices_; }
  const std::vector<LineIndices>& line_indices() const { return line_indices_; }

 private:
  GpuGeometryBuffer geometry_;
  std::vector<DebugVertex> vertices_;
  std::vector<LineIndices> line_indices_;
};

// The projection that maps pixels, (0, 0) top left, onto a frame of that size, z negated.
glm::mat4 screen_space_debug_projection(f32 width, f32 height);

}  // namespace torvu
