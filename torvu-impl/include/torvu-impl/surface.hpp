#pragma once

// A surface of a mesh as the scene graph core sees it: shared geometry and the material it is
// drawn with. Materials and textures belong to the material and texture libraries; here their
// resources are untyped handles that expect those data types.
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-impl/surface_data.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

using MaterialResource = UntypedResource;
using TextureResource = UntypedResource;

struct Surface {
  SurfaceResource data;
  InheritableVariable<MaterialResource> material;
};

}  // namespace torvu
