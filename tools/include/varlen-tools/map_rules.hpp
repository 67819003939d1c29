#pragma once

// The node-name rules by which the game reads a map, as far as the generator must honour them
// when it writes one: surface tags, wallbang softness, callout areas, probe and ambience
// markers, spawns and breakable panes. `check_map_rules` lists every way in which a map would
// be refused or misread when the game loads it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "varlen-tools/map_description.hpp"

namespace varlen::tools {

// The thirteen surface tags in the game's order (concrete first).
inline constexpr std::string_view kSurfaceTags[] = {"concrete", "dirt",  "wood", "glass",   "metal",
                                                    "steel",    "tile",  "carpet", "sand", "mud",
                                                    "grass",    "foliage", "cardboard"};

// The name without a trailing copy suffix (".001").
std::string_view strip_copy_suffix(std::string_view name);

// The tag of a name that starts with "material_<tag>", letter case ignored; none otherwise.
std::optional<std::string_view> surface_tag(std::string_view name);

// The softness N of a name holding "wallbang_<N>"; none without the marker, an error text for
// a marker the game would refuse.
struct Softness {
  std::optional<u16> value;
  std::string error;
};
Softness wallbang_softness(std::string_view name);

// How a mesh node of the name is treated by the map loader.
enum class MeshRole : u8 {
  KillZone, Glass, BombZoneRed, BombZoneBlue, BombMarker, InvisibleCollision, SkyDome, Area,
  NoCollisionMarker,  // shadow blockers, ambience and probe markers, spawn pads
  VisualOnly,         // no_col
  CustomShaderVisual, // no_col with a shader_ prefix
  Collision,
};
MeshRole mesh_role(std::string_view name);

// True for nodes the loader takes as spawns ("spawn" without "area_").
bool is_spawn_name(std::string_view name);

// The facing a spawn marker gets, radians about +Y: atan2 of its forward (0, 0, 1) turned.
f32 spawn_yaw(const MapShape& shape);

struct MapRuleProblem {
  std::string shape;  // the shape's name, empty for the map as a whole
  std::string message;
  friend bool operator==(const MapRuleProblem&, const MapRuleProblem&) = default;
};

// Every breach of the game's map rules, in shape order: spawns (at the root of the scene, both
// teams, feet within [-50, 200), |yaw| of at least 0.01, which the client would otherwise
// replace), exactly one `hdri_default` marker and valid probe names, valid ambience names
// (unique default), callout areas with a callout, wallbang softness 1 to 9999, thin axis-aligned
// glass panes, one directional light at most, and the `shader_` prefixes only on meshes.
std::vector<MapRuleProblem> check_map_rules(const MapDescription& map);

}  // namespace varlen::tools
