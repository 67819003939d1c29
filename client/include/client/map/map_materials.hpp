#pragma once

// The materials the client draws a map with, in place of the importer's: sky domes on the
// standard shader, one depth-only material for every "shadow_blocker_" mesh, and one
// `map_default` material per imported material (its textures and factors, the baked light map
// and the map's sun); foliage materials collected for the wind sway, the sun pushed into every
// material that declares it, and the white emission texture of the effects.
#include <array>
#include <vector>

#include <glm/vec3.hpp>

#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Graph;
class Node;
class Material;
class Shader;
class Texture;
}  // namespace torvu

namespace varlen::client::map_materials {

using game::f32;
using game::u8;
using game::usize;
using NodeHandle = torvu::Handle<torvu::Node>;

// The texel of a generated metallic-roughness texture: (128, roughness in [0.3, 1] × 255,
// metallic in [0, 0.5] × 255, 255), rounded half away from zero.
std::array<u8, 4> metallic_roughness_texel(f32 metallic, f32 roughness);
inline constexpr std::array<u8, 4> kFlatNormalTexel = {128, 128, 255, 255};

// A 1 × 1 RGBA8 texture of those bytes, embedded.
torvu::Resource<torvu::Texture> one_texel_texture(std::array<u8, 4> texel);

// A. Every sky dome: forward, no shadows, and (unless it carries a custom shader) a standard
// material with only the source's diffuse texture and colour.
void convert_sky_domes(torvu::Graph& graph, const std::vector<NodeHandle>& sky_domes);

// B. The distinct materials of the subtree whose shader is "GLTFFoliageShader".
std::vector<torvu::Resource<torvu::Material>> collect_foliage_materials(torvu::Graph& graph, NodeHandle root);

// C. Every "shadow_blocker_" mesh of the subtree: forward, casting shadows, sharing one material
// of `shader`; then the graph's hierarchy is refreshed. Returns the count.
usize configure_shadow_blockers(torvu::Graph& graph, NodeHandle root,
                                const torvu::Resource<torvu::Shader>& shader);

// The map's sun as the material passes take it.
struct SunValues {
  glm::vec3 sun_dir{0.0f, -1.0f, 0.0f};  // direction of travel, unit length
  std::array<u8, 3> color{252, 211, 192};
  f32 intensity = 2.0f;

  glm::vec3 color_linear() const;  // the bytes / 255
  glm::vec3 color_scaled() const;  // color_linear × intensity
};

struct MapConversion {
  std::vector<torvu::Resource<torvu::Material>> materials;  // one per source material, first use first
  usize meshes = 0;
};

// D. The collision meshes, then the visual-only ones: forward, no shadows, and the `map_default`
// material of their source material, made once per source UUID.
MapConversion convert_map_meshes(torvu::Graph& graph, const std::vector<NodeHandle>& collision_meshes,
                                 const std::vector<NodeHandle>& visual_meshes,
                                 const torvu::Resource<torvu::Shader>& map_default, const SunValues& sun);

// E. Every material of the whole graph that already has "sunDirection" or "sunColor" gets the sun;
// nothing is added to the others.
void push_sun(torvu::Graph& graph, const SunValues& sun);


}  // namespace varlen::client::map_materials
