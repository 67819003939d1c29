/*
 * Wraps built-in shaders into ready-made material resources. Each accessor keeps its record in a
 * function-local static, built on the first call and returned by reference afterwards. That first
 * call also asks for the matching shader accessor, so a material's shader is always constructed
 * before the material itself.
 */
#include "torvu-material/built_in_material.hpp"

#include "torvu-material/built_in_shader.hpp"

namespace torvu {

namespace built_in_material_cpp {

// The id is stored as the record's path and nullopt as its data source, since there is no embedded
// text behind a material. The material refers to the resource held by the shader record, with no
// new shader parsed here.
BuiltInResource<Material> make(std::string_view id, const BuiltInResource<Shader>& shader, Uuid uuid) {
  return BuiltInResource<Material>{std::filesystem::path(id), std::nullopt,
                                   Resource<Material>::new_ok(uuid, ResourceKind::External,
                                                              Material::from_shader(shader.resource))};
}

}  // namespace built_in_material_cpp

// The UUID is a literal, so the resource has the same identity in every run; a changed literal
// would make it a different resource.
const BuiltInResource<Material>& standard_material() {
  static const BuiltInResource<Material> material = built_in_material_cpp::make(
      "Default Material", standard_shader(), uuid_literal("fac37721-d1b8-422e-ae0c-83196ecd0a26"));
  return material;
}

const BuiltInResource<Material>& standard_2d_material() {
  static const BuiltInResource<Material> material = built_in_material_cpp::make(
      "2D Material", standard_2d_shader(), uuid_literal("fe78a0d0-d059-4156-bc63-c3d2e36ad4b6"));
  return material;
}

const BuiltInResource<Material>& standard_sprite_material() {
  static const BuiltInResource<Material> material = built_in_material_cpp::make(
      "Sprite Material", standard_sprite_shader(), uuid_literal("3e331786-baae-412b-9d99-7370174bca43"));
  return material;
}

const BuiltInResource<Material>& standard_terrain_material() {
  static const BuiltInResource<Material> material = built_in_material_cpp::make(
      "Terrain Material", standard_terrain_shader(), uuid_literal("0e407e22-41ad-4763-9adb-9d2e86351ece"));
  return material;
}

const BuiltInResource<Material>& standard_two_sides_material() {
  static const BuiltInResource<Material> material = built_in_material_cpp::make(
      "Two Sides Material", standard_two_sides_shader(), uuid_literal("24115321-7766-495c-bc3a-75db2f73d26d"));
  return material;
}

const BuiltInResource<Material>& standard_particle_system_material() {
  static const BuiltInResource<Material> material =
      built_in_material_cpp::make("Particle SystemMaterial", standard_particle_system_shader(),
                                  uuid_literal("5bebe6e5-4aeb-496f-88f6-abe2b1ac798b"));
  return material;
}

const BuiltInResource<Material>& standard_widget_material() {
  static const BuiltInResource<Material> material = built_in_material_cpp::make(
      "Widget Material", standard_widget_shader(), uuid_literal("e5d61a6f-5c94-4137-b303-1ae29cfff6e7"));
  return material;
}

// The pointers refer to the accessors' statics, so callers must not delete them. The first call
// builds whichever of the seven materials do not exist yet, along with their shaders.
std::array<const BuiltInResource<Material>*, 7> built_in_materials() {
  return {&standard_material(),         &standard_2d_material(),       &standard_sprite_material(),
          &standard_terrain_material(), &standard_two_sides_material(), &standard_particle_system_material(),
          &standard_widget_material()};
}

}  // namespace torvu
