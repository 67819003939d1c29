/*
 * Ties geometry to a material and bones, and supplies defaults: one unit cube shared by its users,
 * but a new standard material per call. Copying a surface shares its material unless
 * `unique_material` is set, in which case the copy gets a clone of its own.
 */
#include "torvu-impl/scene/surface.hpp"

#include <array>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace torvu {

const SurfaceResource& unit_cube_surface_data() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const SurfaceResource cube = SurfaceResource::new_embedded(make_cube(glm::mat4(1.0f)));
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
    // The lock covers only the cloning and is released before the new resource is made. If the
    // clone comes back null, the copy goes on sharing the material.
    auto guard = other.material.get().lock();
    if (const ResourceState::Ok* ok = guard->state.as_ok()) copy = ok->data.get().try_clone_box();
  }
  // A material that is not loaded has nothing to copy yet; the copy shares it.
  if (copy) material = InheritableVariable<MaterialResource>(UntypedResource::new_embedded(std::move(copy)));
}

Surface& Surface::operator=(const Surface& other) {
  // Goes through the copy constructor so that assignment follows the same unique-material rule,
  // then moves the temporary in.
  if (this != &other) *this = Surface(other);
  return *this;
}

Surface Surface::make_default() { return Surface(unit_cube_surface_data(), new_standard_material()); }

VisitResult Surface::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Data", data, visitor));
  TORVU_VISIT_TRY(torvu::visit("Material", material, visitor));
  TORVU_VISIT_TRY(torvu::visit("Bones", bones, visitor));
  // Weights are not part of the stored data, so reading drops the old ones.
  if (visitor.is_reading()) vertex_weights.clear();
  return torvu::visit("UniqueMaterial", unique_material, visitor);
}

Surface SurfaceBuilder::build() && {
  Surface surface(std::move(data_), material_ ? std::move(*material_) : new_standard_material(), std::move(bones_));
  surface.unique_material = InheritableVariable<bool>(unique_material_);
  return surface;
}

}  // namespace torvu
