#pragma once

// A map as the generator sees it: a flat list of named shapes, each with a size, a position and
// a rotation. Gameplay roles live in the names (spawn_red_1, material_wood_crate,
// bomb_zone_red_A, wallbang_50, ambience_-12_soft_forest_birds, ...), exactly as the game reads
// them from the GLB.
//
// The text form, one statement per line, '#' starting a comment:
//
//   map <name> [baked]
//   box      <name> [size X Y Z] [at X Y Z] [rot X Y Z] [look options]
//   ramp     <name> ...same options as box...
//   cylinder <name> ...          # upright, 16 sides; size X and Z are the diameters
//   sphere   <name> ...          # size is the diameter along each axis
//   dome     <name> ...          # the upper half of a sphere, seen from inside (sky domes)
//   volume   <name> [size X Y Z] [at X Y Z] [rot X Y Z]
//   marker   <name> [at X Y Z] [rot X Y Z]
//   light    <directional|point|spot> <name> [at X Y Z] [rot X Y Z] [color R G B]
//            [intensity I] [range R] [cone INNER OUTER] [sun_angle A]
//   stairs   <name> steps N rise R run D width W [at X Y Z] [rot X Y Z] [look options]
//
// Look options: `color R G B` (linear, 0 to 1; the default is the texture of the surface the
// name tells, and a colour given draws the shape flat in it), `alpha A` (below 1 draws
// blended), `metal M`, `rough R` (0 to 1; the defaults are the surface's).
//
// Sizes are full extents in metres (default 1 1 1), `at` is the shape's centre (markers and
// lights: the point itself), `rot` are degrees about X, then Y, then Z (extrinsic: X is applied
// first). A ramp fills the lower half of its box cut along the diagonal: it climbs from the
// bottom at -X to the top at +X. A volume is a mesh cube of corners ±1 scaled by half its size,
// so both its transform and its bounds give its box (probe and ambience markers read either).
// Lights shine along their -Z axis; `rot 90 0 0` points one straight down. `stairs` writes N
// boxes named <name>_1 to <name>_N, each from the floor to its tread: `at` is the middle of the
// bottom edge of the first step, the flight climbs along +X before `rot`. A baked map carries
// a second texture coordinate set and a lightmap (see lightmap.hpp).
#include <expected>
#include <optional>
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
using torvu::u64;
using torvu::u8;
using torvu::usize;

// ---- Limits ------------------------------------------------------------------------------------

inline constexpr usize kMaxShapes = 1'000'000;
inline constexpr usize kMaxNameLength = 256;
// Largest description text the generator reads.
inline constexpr usize kMaxDescriptionBytes = usize(64) << 20;
// Steps one `stairs` statement may write.
inline constexpr u32 kMaxStairSteps = 256;

// ---- Data --------------------------------------------------------------------------------------

enum class ShapeKind : u8 { Box, Ramp, Marker, Volume, Cylinder, Sphere, Dome, Light };

// "box", "ramp", "marker", "volume", "cylinder", "sphere", "dome", "light".
std::string_view shape_kind_name(ShapeKind kind);
// Shapes that are written with a mesh.
bool has_mesh(ShapeKind kind);

enum class LightType : u8 { Directional, Point, Spot };

// "directional", "point", "spot".
std::string_view light_type_name(LightType type);

// A punctual light in the units of glTF: lux for a directional light, candela otherwise.
struct MapLight {
  LightType type = LightType::Point;
  glm::vec3 color{1.0f, 1.0f, 1.0f};
  f32 intensity = 1.0f;
  std::optional<f32> range;
  f32 inner_cone = 0.0f;
  f32 outer_cone = 0.7853982f;
  std::optional<f32> sun_angle;  // written as the node's "sun_angle" extra
};

struct MapShape {
  ShapeKind kind = ShapeKind::Box;
  std::string name;
  glm::vec3 size{1.0f, 1.0f, 1.0f};  // unused by markers and lights
  glm::vec3 position{0.0f, 0.0f, 0.0f};
  glm::vec3 rotation_degrees{0.0f, 0.0f, 0.0f};
  // Look of a mesh; absent values follow the surface tag of the name.
  std::optional<glm::vec3> color;
  f32 alpha = 1.0f;
  std::optional<f32> metallic;
  std::optional<f32> roughness;
  std::optional<MapLight> light;  // present exactly for lights
  // Where the shape was written; 0 for shapes made in code.
  usize line = 0;

  // The rotation as a unit quaternion (Z · Y · X).
  glm::quat rotation() const;
};

struct MapDescription {
  std::string name = "map";
  // Baked maps carry lightmaps and are written as "map_baked.glb", others as "map.glb".
  bool baked = false;
  std::vector<MapShape> shapes;

  std::string_view file_name() const { return baked ? "map_baked.glb" : "map.glb"; }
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

// Names: 1 to `kMaxNameLength` of ASCII letters, digits, '_', '.', '-' and '+' (ambience
// markers carry signed levels).
bool is_valid_shape_name(std::string_view name);

// Reads the text form and validates the result.
std::expected<MapDescription, MapDescriptionError> parse_map_description(std::string_view text);

// What every written map satisfies: at least one shape, at most `kMaxShapes`, valid and unique
// names, finite numbers, meshes of positive size, look values within 0 to 1, and a light
// record exactly on lights with a positive range and cone angles 0 ≤ inner < outer ≤ π/2.
std::expected<void, MapDescriptionError> validate_map(const MapDescription& map);

// The text form of a description; parsing it gives the same shapes (lines aside).
std::string format_map_description(const MapDescription& map);

// The built-in map (the default map of the data set).
std::string_view default_map_text();
MapDescription default_map();

// A generated map for load tests: a floor, three spawns per team and `blocks` boxes and ramps
// scattered over a grid, placed by a small deterministic generator seeded with `seed`.
MapDescription make_block_map(usize blocks, u32 seed = 1);

}  // namespace varlen::tools
