/*
 * Builds, copies and serializes surfaces, which pair shared geometry with a material. A default
 * surface takes the one shared unit cube and a new standard material, and the builder falls back
 * to such a material when none was given. Copying shares the geometry, but clones the material
 * when unique_material is set.
 */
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
  // In each row the cross product of u and v is the normal, so both triangles of a face run
  // counter-clockwise seen from outside. A changed row must keep this.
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
      // Corners run from 0 to 1 and are shifted to centre the cube on the origin: corner (0, 0) of
      // the first face lands at (0.5, -0.5, 0.5), with texture coordinate (0, 1).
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

MaterialResource new_standard_material() {
  return UntypedResource::new_embedded(std::make_unique<Material>(Material::from_shader(standard_shader().resource)));
}

Surface::Surface(const Surface& other)
    : data(other.data),
      material(other.material),
      bones(other.bones),
      unique_material(other.unique_material),
      vertex_weights(other.vertex_weights) {
  if (!unique_material.get()) return;
  std::unique_ptr<ResourceData> copy;
  {
    // The lock covers only the cloning and is released before this surface's own material is
    // replaced.
    auto guard = other.material.get().lock();
    if (const ResourceState::Ok* ok = guard->state.as_ok()) copy = ok->data.get().try_clone_box();
  }
  // A material that is not loaded has nothing to copy yet; the copy shares it.
  if (copy) material = InheritableVariable<MaterialResource>(UntypedResource::new_embedded(std::move(copy)));
}

Surface& Surface::operator=(const Surface& other) {
  // Going through the copy constructor applies the same unique material rule; the self-check
  // avoids cloning a surface's own material for nothing.
  if (this != &other) *this = Surface(other);
  return *this;
}

Surface Surface::make_default() { return Surface(unit_cube_surface_data(), new_standard_material()); }

VisitResult Surface::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The geometry is stored in the form of an inheritable variable, so a temporary wraps it and is
  // copied back only when reading.
  InheritableVariable<SurfaceResource> geometry(data);
  TORVU_VISIT_TRY(torvu::visit("Data", geometry, visitor));
  if (visitor.is_reading()) data = geometry.get();
  TORVU_VISIT_TRY(torvu::visit("Material", material, visitor));
  TORVU_VISIT_TRY(torvu::visit("Bones", bones, visitor));
  // Weights are not serialized here, and old ones would not belong to the geometry just read.
  if (visitor.is_reading()) vertex_weights.clear();
  return torvu::visit("UniqueMaterial", unique_material, visitor);
}

Surface SurfaceBuilder::build() && {
  Surface surface(std::move(data_), material_ ? std::move(*material_) : new_standard_material(), std::move(bones_));
  surface.unique_material = InheritableVariable<bool>(unique_material_);
  return surface;
}

}  // namespace torvu
