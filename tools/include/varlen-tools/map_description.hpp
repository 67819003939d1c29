#pragma once

// A map as the generator sees it: a flat list of named shapes (boxes, ramps and markers), each
// with a size, a position and a rotation. Gameplay roles live in the names (spawn_red_1,
// material_wood_crate, bomb_zone_red_A, ...), exactly as the game reads them from the GLB.
//
// The text form, one statement per line, '#' starting a comment:
//
//   map <name>
//   box    <name> [size X Y Z] [at X Y Z] [rot X Y Z]
//   ramp   <name> [size X Y Z] [at X Y Z] [rot X Y Z]
//   marker <name> [at X Y Z] [rot X Y Z]
//
// Sizes are full extents in metres (default 1 1 1), `at` is the shape's centre (markers: the
// point itself), `rot` are degrees about X, then Y, then Z (extrinsic: X is applied first).
// A ramp fills the lower half of its box cut along the diagonal: it climbs from the bottom at
// -X to the top at +X.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::f32;
using torvu::f64;
using torvu::u16;
using torvu::u32;
using torvu::u8;
using torvu::usize;

// ---- Limits ------------------------------------------------------------------------------------

inline constexpr usize kMaxShapes = 1'000'000;
inline constexpr usize kMaxNameLength = 256;
// Largest description text the generator reads.
inline constexpr usize kMaxDescriptionBytes = usize(64) << 20;

// ---- Data --------------------------------------------------------------------------------------

enum class ShapeKind : u8 { Box, Ramp, Marker };

// "box", "ramp", "marker".
std::string_view shape_kind_name(ShapeKind kind);

struct MapShape {
  ShapeKind kind = ShapeKind::Box;
  std::string name;
  glm::vec3 size{1.0f, 1.0f, 1.0f};  // unused by markers
  glm::vec3 position{0.0f, 0.0f, 0.0f};
  glm::vec3 rotation_degrees{0.0f, 0.0f, 0.0f};
  // Where the shape was written; 0 for shapes made in code.
  usize line = 0;

  // The rotation as a unit quaternion (Z · Y · X).
  glm::quat rotation() const;
};

struct MapDescription {
  std::string name = "map";
  std::vector<MapShape> shapes;
};

// Why a description was refused: the line it was found on (0 when it concerns the whole map or
// a shape made in code) and what was wrong.
class MapDescriptionError {
 public:
  usize line = 0;
  std::string message;

  friend bool operator==(const MapDescriptionError&, const MapDescriptionError&) = default;

  // "line {}: {}", or the message alone without a line.
  std::string to_string() const;
};

// ---- Operations --------------------------------------------------------------------------------

// Names: 1 to `kMaxNameLength` of ASCII letters, digits, '_', '.' and '-'.
bool is_valid_shape_name(std::string_view name);

// Reads the text form and validates the result.
std::expected<MapDescription, MapDescriptionError> parse_map_description(std::string_view text);

// What every written map satisfies: at least one shape, at most `kMaxShapes`, valid and unique
// names, finite numbers, and boxes and ramps of positive size.
std::expected<void, MapDescriptionError> validate_map(const MapDescription& map);

// The text form of a description; parsing it gives the same shapes (lines aside).
std::string format_map_description(const MapDescription& map);

// The built-in map: a walled concrete yard with crates, a ramp up to a platform, a wooden
// wallbang door, two bomb sites with markers, callout areas and three spawns per team.
std::string_view default_map_text();
MapDescription default_map();

// A generated map for load tests: a floor, three spawns per team and `blocks` boxes and ramps
// scattered over a grid, placed by a small deterministic generator seeded with `seed`.
MapDescription make_block_map(usize blocks, u32 seed = 1);

}  // namespace varlen::tools
