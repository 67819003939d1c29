#pragma once

// A surface of a mesh: shared geometry, the material it is drawn with and, for skinned meshes,
// the bone nodes its vertices' bone indices name. Materials and textures belong to the material
// and texture libraries; here their resources are untyped handles that expect those data types.
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-impl/node.hpp"
#include "torvu-impl/surface_data.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

using MaterialResource = UntypedResource;
using TextureResource = UntypedResource;

struct Surface {
  SurfaceResource data;
  InheritableVariable<MaterialResource> material;
  // Bone i is the node that bone index i of a vertex names.
  InheritableVariable<std::vector<Handle<Node>>> bones;

  Surface() = default;
  Surface(SurfaceResource data, MaterialResource material, std::vector<Handle<Node>> bones = {})
      : data(std::move(data)), material(std::move(material)), bones(std::move(bones)) {}
  Surface(SurfaceResource data, InheritableVariable<MaterialResource> material)
      : data(std::move(data)), material(std::move(material)) {}

  // A unit cube (one geometry shared by every default surface) drawn with a new material of the
  // standard shader.
  static Surface make_default();

  friend bool operator==(const Surface&, const Surface&) = default;

  // Region `name` with "Data", "Material" and "Bones".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(Surface, "torvu_impl::scene::mesh::surface::Surface", "torvu-impl",
                reflect_doc(" A part of a mesh: its geometry, the material it is drawn with and its bones."),
                TORVU_FIELD(data).doc(" Geometry of the surface, shared by every surface that draws it."),
                TORVU_FIELD(material).doc(" Material of the surface."),
                TORVU_FIELD(bones).doc(" Nodes that the bone indices of the vertices name."))
};

// The geometry of the unit cube (24 vertices, 12 triangles, side 1, centred on the origin),
// made once.
const SurfaceResource& unit_cube_surface_data();

}  // namespace torvu
