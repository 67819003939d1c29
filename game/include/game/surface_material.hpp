#pragma once

// The surface materials of map collision meshes and the node-name rules that give a mesh its
// material and, for walls bullets may pass through, its softness.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "game/map_error.hpp"
#include "game/scalars.hpp"

namespace varlen::game {

// The order is the order in which the map loader builds bodies and sorts wallbang groups.
enum class SurfaceMaterial : u8 {
  Concrete,
  Dirt,
  Wood,
  Glass,
  Metal,
  Steel,
  Tile,
  Carpet,
  Sand,
  Mud,
  Grass,
  Foliage,
  Cardboard,
};
inline constexpr usize kSurfaceMaterialCount = 13;

// "concrete", "dirt", ... as written in node names and body names.
std::string_view surface_material_tag(SurfaceMaterial material);

// The name without a trailing ".NNN" copy suffix: Pillar.001 → Pillar, .001 → "", while
// Pillar.abc, Pillar. and Pillar stay.
std::string strip_blender_suffix(std::string_view name);

// The material of a name starting "material_<tag>" (any case): material_wood_floor and
// Material_Wood.003 are wood; wall_material_wood and material_woodfloor have none.
std::optional<SurfaceMaterial> tag_from_node_name(std::string_view name);

// The softness N (1 to 9999) of "wallbang_<N>" anywhere in the name; none without the marker.
// A malformed softness is a map content error.
std::expected<std::optional<u16>, MapError> parse_wallbang_softness(std::string_view name);

// ASCII lowercase, as the node-name rules compare.
std::string ascii_lowercase(std::string_view text);

}  // namespace varlen::game
