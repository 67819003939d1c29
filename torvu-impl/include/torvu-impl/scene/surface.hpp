#pragma once

// A surface of a mesh: shared geometry, the material it is drawn with and, for skinned meshes,
// the bone nodes its vertices' bone indices name. Materials and textures belong to the material
// and texture libraries; here their resources are untyped handles that expect those data types.
#include <array>
#include <optional>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

using MaterialResource = UntypedResource;
using TextureResource = UntypedResource;

struct VertexWeight {
  f32 value = 0.0f;
  ErasedHandle effector;
  friend bool operator==(const VertexWeight&, const VertexWeight&) = default;
};

// Up to four bone influences of one vertex; `count` of them are used.
struct VertexWeightSet {
  std::array<VertexWeight, 4> weights{};
  usize count = 0;
  friend bool operator==(const VertexWeightSet&, const VertexWeightSet&) = default;
};

struct Surface {
  InheritableVariable<SurfaceResource> data;
  InheritableVariable<MaterialResource> material;
  // Bone i is the node that bone index i of a vertex names.
  InheritableVariable<std::vector<Handle<Node>>> bones;
  // A copy of the surface gets a copy of the material of its own.
  InheritableVariable<bool> unique_material{false};
  // Skinning weights beside the geometry; neither saved nor reflected.
  std::vector<VertexWeightSet> vertex_weights;

  Surface() = default;
  Surface(SurfaceResource data, MaterialResource material, std::vector<Handle<Node>> bones = {})
      : data(std::move(data)), material(std::move(material)), bones(std::move(bones)) {}
  Surface(SurfaceResource data, InheritableVariable<MaterialResource> material)
      : data(std::move(data)), material(std::move(material)) {}
  // With `unique_material` set the copy's material is a new embedded copy (flags exactly
  // MODIFIED); otherwise both share it.
  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&&) noexcept = default;
  Surface& operator=(Surface&&) noexcept = default;

  // A unit cube (one geometry shared by every default surface) drawn with a new material of the
  // standard shader.
  static Surface make_default();

  friend bool operator==(const Surface&, const Surface&) = default;

  // Region `name` with "Data", "Material", "Bones" and "UniqueMaterial", each in the inheritable
  // form (the older bare form of "Data" still reads).
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(Surface, "torvu_impl::scene::mesh::surface::Surface", "torvu-impl",
                reflect_doc(" Surface is a set of triangles with a single material. Such arrangement makes GPU "
                            "rendering very efficient."),
                TORVU_FIELD(data).display_name("Data"), TORVU_FIELD(material).display_name("Material"),
                TORVU_FIELD(bones).display_name("Bones").doc(" Array of handles to scene nodes which are used as bones."),
                TORVU_FIELD(unique_material)
                    .display_name("Unique Material")
                    .doc(" If true, then the current material will become a unique instance when cloning the "
                         "surface. Could be useful if you need to have unique materials per on every instance. "
                         "Keep in mind that this option might affect performance!"))
};

// Makes surfaces: without a material given, a new material of the standard shader.
class SurfaceBuilder {
 public:
  explicit SurfaceBuilder(SurfaceResource data) : data_(std::move(data)) {}
  SurfaceBuilder&& with_material(MaterialResource material) && {
    material_ = std::move(material);
    return std::move(*this);
  }
  SurfaceBuilder&& with_bones(std::vector<Handle<Node>> bones) && {
    bones_ = std::move(bones);
    return std::move(*this);
  }
  SurfaceBuilder&& with_unique_material(bool unique) && {
    unique_material_ = unique;
    return std::move(*this);
  }
  Surface build() &&;

 private:
  SurfaceResource data_;
  std::optional<MaterialResource> material_;
  std::vector<Handle<Node>> bones_;
  bool unique_material_ = false;
};

// A new embedded material of the standard shader with no bindings.
MaterialResource new_standard_material();

// The geometry of the unit cube (24 vertices, 12 triangles, side 1, centred on the origin),
// made once.
const SurfaceResource& unit_cube_surface_data();

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Surface)

}  // namespace torvu
