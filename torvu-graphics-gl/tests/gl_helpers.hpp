/*
 * Fixed inputs for a draw: the quad's corners go straight to clip space, the vertex source turns
 * them into uv from 0 to 1, and the fragment source reads a property block it does not declare.
 * flat_resources describes that block, so the list has to go along when kFlatFragment is compiled.
 */
#pragma once

// Small pieces the GL tests share: a full-screen quad, a flat program, pixel comparisons.
#include <span>
#include <string>
#include <vector>

#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-graphics/server.hpp"

namespace torvu::test {

// Two triangles covering clip space, positions only (location 0, vec2).
inline GpuGeometryBuffer make_quad(GraphicsServer& server) {
  // Static because vb.data is only a span over the positions, which must stay valid after this
  // function returns. Both triangles run counter-clockwise from the bottom left corner.
  static const std::array<f32, 8> positions{-1, -1, 1, -1, 1, 1, -1, 1};
  static const std::array<TriangleIndices, 2> triangles{{{0, 1, 2}, {0, 2, 3}}};
  GpuGeometryBufferDescriptor d;
  d.name = "Quad";
  d.elements = ElementsDescriptor::triangles(triangles);
  VertexBufferDescriptor vb;
  vb.attributes = {AttributeDescriptor{0, AttributeKind::Float, 2, false, 0}};
  // One vertex is two 4-byte floats, so four vertices fill the 32 bytes of data.
  vb.element_size = 8;
  vb.data = std::span<const u8>(reinterpret_cast<const u8*>(positions.data()), sizeof(positions));
  d.buffers.push_back(vb);
  return server.create_geometry_buffer(d).value();
}

inline constexpr std::string_view kQuadVertex = R"(
layout(location = 0) in vec2 position;
out vec2 uv;
void main() {
  uv = position * 0.5 + 0.5;
  gl_Position = vec4(position, 0.0, 1.0);
})";

// Writes `color` of the group "properties" everywhere.
inline constexpr std::string_view kFlatFragment = R"(
out vec4 fragColor;
void main() {
  fragColor = properties.color;
})";

inline std::vector<ShaderResourceDefinition> flat_resources() {
  ShaderResourceDefinition group;
  group.name = ImmutableString("properties");
  group.kind = ShaderResourceKind::PropertyGroup{{ShaderProperty{ImmutableString("color"),
                                                                 ShaderPropertyKind::Vector4{glm::vec4(1.0f)}}}};
  group.binding = 0;
  return {group};
}

inline Rect<i32> viewport(i32 w, i32 h) { return Rect<i32>(0, 0, w, h); }

}  // namespace torvu::test
