#pragma once

// Ready-made materials, one for each built-in shader but the tile shader, binding nothing, so
// that what is drawn with them shows the shader's defaults and fallbacks. Each is made once,
// on first use, and shared as a loaded External resource under a fixed UUID and identifier.
#include <array>

#include "torvu-material/material.hpp"
#include "torvu-resource/built_in_resource.hpp"

namespace torvu {

const BuiltInResource<Material>& standard_material();                  // "Default Material"
const BuiltInResource<Material>& standard_2d_material();               // "2D Material"
const BuiltInResource<Material>& standard_sprite_material();           // "Sprite Material"
const BuiltInResource<Material>& standard_terrain_material();          // "Terrain Material"
const BuiltInResource<Material>& standard_two_sides_material();        // "Two Sides Material"
const BuiltInResource<Material>& standard_particle_system_material();  // "Particle SystemMaterial"
const BuiltInResource<Material>& standard_widget_material();           // "Widget Material"

// The seven, in the order the engine registers them (after the built-in shaders).
std::array<const BuiltInResource<Material>*, 7> built_in_materials();

}  // namespace torvu
