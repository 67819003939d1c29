/*
 * Draws coloured line segments from one geometry buffer that is refilled as the lines change.
 * create makes the buffer with no lines in it, set_lines replaces its vertices and indices, and
 * render draws what the last set_lines left there with the debug shader. A separate helper builds
 * a projection for lines given in pixels.
 */
#include "torvu-impl/renderer/debug_renderer.hpp"

#include <cstring>

#include "torvu-impl/renderer/resources.hpp"

namespace torvu {

std::expected<DebugRenderer, FrameworkError> DebugRenderer::create(GraphicsServer& server) {
  GpuGeometryBufferDescriptor descriptor;
  descriptor.name = "DebugGeometryBuffer";
  descriptor.elements = ElementsDescriptor::lines({});
  descriptor.element_usage = BufferUsage::DynamicDraw;
  VertexBufferDescriptor vertices;
  vertices.usage = BufferUsage::DynamicDraw;
  vertices.element_size = sizeof(DebugVertex);
  // Three floats and four bytes mirror the position and colour that set_lines pushes into a
  // DebugVertex; a change to that struct must be repeated here.
  vertices.attributes = {AttributeDescriptor{0, AttributeKind::Float, 3, false, 0},
                         AttributeDescriptor{1, AttributeKind::UnsignedByte, 4, true, 0}};
  descriptor.buffers.push_back(std::move(vertices));
  auto geometry = server.create_geometry_buffer(descriptor);
  if (!geometry) return std::unexpected(geometry.error());
  DebugRenderer r;
  r.geometry_ = std::move(*geometry);
  return r;
}

// Replaces the former set of lines instead of adding to it. The two member vectors are cleared,
// not rebuilt, so their capacity carries over from call to call.
void DebugRenderer::set_lines(std::span<const Line> lines) {
  vertices_.clear();
  line_indices_.clear();
  for (usize i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const std::array<u8, 4> color{l.color.r, l.color.g, l.color.b, l.color.a};
    vertices_.push_back({l.begin, color});
    vertices_.push_back({l.end, color});
    line_indices_.push_back({static_cast<u32>(2 * i), static_cast<u32>(2 * i + 1)});
  }
  geometry_->set_buffer_data(
      0, std::span<const u8>(reinterpret_cast<const u8*>(vertices_.data()), vertices_.size() * sizeof(DebugVertex)));
  geometry_->set_lines(line_indices_);
}

std::expected<RenderPassStatistics, FrameworkError> DebugRenderer::render(GraphicsServer& server,
                                                                          UniformBufferCache& cache,
                                                                          Rect<i32> viewport,
                                                                          GpuFrameBufferTrait& target,
                                                                          const glm::mat4& view_projection,
                                                                          const RendererResources& resources) {
  auto scope = server.begin_scope("DebugRendering");
  // The group receives the address of the matrix, so the caller's view_projection has to stay
  // alive until run_pass returns.
  const PropertyGroup<1> group({NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"),
                                                                {&view_projection}}});
  const RenderMaterial<1> material(
      {NamedValue<GpuResourceBinding>{ImmutableString("properties"), GpuResourceBinding::property_group(group)}});
  auto drawn = resources.shaders.debug.run_pass(ImmutableString("Primary"), target, *geometry_, viewport, material,
                                                server, cache, ElementRange::full());
  if (!drawn) return std::unexpected(drawn.error());
  RenderPassStatistics stats;
  stats += *drawn;
  return stats;
}

// Maps pixels with y pointing down to clip space. At width 800, x = 0 gives -1 and x = 800 gives
// 1; y = 0 gives 1 and y = height gives -1. Sizes below 1 count as 1, which avoids a division by
// zero.
glm::mat4 screen_space_debug_projection(f32 width, f32 height) {
  glm::mat4 m(0.0f);
  m[0][0] = 2.0f / std::max(width, 1.0f);
  m[1][1] = -2.0f / std::max(height, 1.0f);
  m[2][2] = -1.0f;
  m[3][0] = -1.0f;
  m[3][1] = 1.0f;
  m[3][3] = 1.0f;
  return m;
}

}  // namespace torvu
