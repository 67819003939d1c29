#include "torvu-impl/surface.hpp"

#include <array>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace torvu {

namespace surface_cpp {

SurfaceData make_unit_cube() {
  struct Face {
    glm::vec3 normal;
    glm::vec3 u;  // along the face's first texture coordinate
    glm::vec3 v;
  };
  const std::array<Face, 6> faces{{
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  }};
  std::vector<StaticVertex> vertices;
  std::vector<TriangleDefinition> triangles;
  for (const Face& face : faces) {
    const u32 first = static_cast<u32>(vertices.size());
    const std::array<glm::vec2, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (const glm::vec2& c : corners) {
      StaticVertex vertex;
      vertex.position = 0.5f * face.normal + (c.x - 0.5f) * face.u + (c.y - 0.5f) * face.v;
      vertex.tex_coord = glm::vec2(c.x, 1.0f - c.y);
      vertex.normal = face.normal;
      vertex.tangent = glm::vec4(face.u, -1.0f);
      vertices.push_back(vertex);
    }
    triangles.push_back(TriangleDefinition{{first, first + 1, first + 2}});
    triangles.push_back(TriangleDefinition{{first, first + 2, first + 3}});
  }
  auto buffer = VertexBuffer::from_vertices<StaticVertex>(vertices);
  return SurfaceData(std::move(*buffer), TriangleBuffer{std::move(triangles), 0});
}

}  // namespace surface_cpp

const SurfaceResource& unit_cube_surface_data() {
  static const SurfaceResource cube = SurfaceResource::new_embedded(surface_cpp::make_unit_cube());
  return cube;
}

Surface Surface::make_default() {
  return Surface(unit_cube_surface_data(),
                 UntypedResource::new_embedded(std::make_unique<Material>(Material::from_shader(standard_shader().resource))));
}

VisitResult Surface::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Data", data, visitor));
  TORVU_VISIT_TRY(torvu::visit("Material", material, visitor));
  return torvu::visit("Bones", bones, visitor);
}

}  // namespace torvu
