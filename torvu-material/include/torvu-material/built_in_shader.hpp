#pragma once

// Shaders compiled into the program: each is made once, on first use, from a definition text in
// the program's own image, and shared as a loaded External resource under a fixed UUID and a
// fixed identifier, so that requests for the identifier need no file and saved references
// record the UUID alone.
#include <array>
#include <string>
#include <string_view>

#include "torvu-material/shader.hpp"
#include "torvu-resource/built_in_resource.hpp"

namespace torvu {

// The built-in resource of `text`, requested as `id`; the data source keeps the extension of
// `embedded_path` and the text, which must outlive the program's use of the record. A text that
// does not parse is a fault of the program, which stops with the shader error.
BuiltInResource<Shader> make_built_in_shader(std::string_view id, std::string_view embedded_path,
                                             std::string_view text, Uuid uuid);

// "StandardShader", requested as "Default Shader": the default lit surface shader (G-buffer,
// unlit alpha-blended forward, directional, spot and point shadows).
const BuiltInResource<Shader>& standard_shader();
// "StandardTwoSidesShader" ("Two Sides Shader"): the standard shader without face culling.
const BuiltInResource<Shader>& standard_two_sides_shader();
// "StandardTerrainShader" ("Terrain Shader"): height-map terrain layers blended by their masks.
const BuiltInResource<Shader>& standard_terrain_shader();
// "Standard2DShader" ("2D Shader"): lit 2D rectangles.
const BuiltInResource<Shader>& standard_2d_shader();
// "Standard2DShader" ("Tile Shader"): the 2D shader for tile vertices with coordinates in texels.
const BuiltInResource<Shader>& standard_tile_shader();
// "StandardSpriteShader" ("Sprite Shader"): camera-facing billboards.
const BuiltInResource<Shader>& standard_sprite_shader();
// "Widget" ("Widget Shader"): user-interface brushes, images and glyphs, and clipping masks.
const BuiltInResource<Shader>& standard_widget_shader();
// "StandardParticleSystemShader" ("Particle System Shader"): soft, optionally lit particles.
const BuiltInResource<Shader>& standard_particle_system_shader();

// The eight, in the order the engine registers them at start-up.
std::array<const BuiltInResource<Shader>*, 8> built_in_shaders();

// "ViewmodelPbr": the first-person viewmodel's forward PBR shader; built the same lazy way but
// not registered with the resource manager (it has no identifier).
Resource<Shader> viewmodel_pbr_shader();

}  // namespace torvu
