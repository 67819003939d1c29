#pragma once

// Lightmaps of baked maps: every visible face of the map gets a cell of one atlas, and every
// texel of it the light that reaches its point of the face: the map's sun (its first
// directional light, else the game's default sun straight from above), its point and spot
// lights, each with shadows cast by the map's opaque meshes, and a sky ambient darkened where
// geometry closes in on the face. Hidden meshes (zones, markers, areas, invisible colliders)
// share one neutral cell.
//
// Each light counts as the engine's renderer counts it for the same light at run time, so that
// baked surfaces and the players and weapons lit live beside them match: the colour's byte
// decoded with gamma 2.2, the intensity in engine units (lux / 683, candela × 4π / 683), times
// the cosine over pi, and for point and spot lights a fade of 1 - (d / r)^2 to the range r
// (at most 15 m, as the game caps it). A texel's value E is what the surface's albedo is
// multiplied by: an open floor under a high sun of 1366 lux holds about 0.6.
//
// Texels hold x = sqrt(E / 2) per channel (E up to 2), so the shader reads E = 2 x²: the
// square root spends the 8 bits where the eye sees differences.
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "varlen-tools/map_description.hpp"
#include "varlen-tools/map_geometry.hpp"

namespace varlen::tools {

struct LightmapSettings {
  u32 target_texels = 400'000;  // the density is chosen to fill about this many texels
  f32 min_density = 1.0f;       // texels per metre
  f32 max_density = 8.0f;
  u32 max_cell = 512;           // texels along one side of a face's cell, borders aside
};

inline constexpr u8 kLightmapAlpha = 128;

struct Lightmap {
  u32 width = 0;
  u32 height = 0;
  // width × height texels of 4 bytes: the irradiance E stored as sqrt(E / 2) in red, green and
  // blue, and kLightmapAlpha, which tells the map shader a baked lightmap from the white it
  // samples when none is bound.
  std::vector<u8> rgba;
  // Per shape of the map, the second texture coordinates of each vertex of its geometry
  // (empty for shapes without a mesh).
  std::vector<std::vector<glm::vec2>> tex1;
  f32 density = 0.0f;  // the texels per metre used
};

// Whether a mesh of this name is drawn with the map's lightmapped shader.
bool is_lightmapped(const MapShape& shape);

// `geometry[i]` is `shape_geometry(map.shapes[i])`.
Lightmap bake_lightmap(const MapDescription& map, std::span<const ShapeGeometry> geometry,
                       const LightmapSettings& settings = {});

}  // namespace varlen::tools
