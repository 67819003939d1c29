#pragma once

// The punctual lights a map file declares (KHR_lights_punctual): read a second time from the
// file's JSON, the first directional light chosen as the sun, and the list turned into the
// scene's "SunLight" and its point and spot light nodes.
#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "game/map_error.hpp"
#include "game/scalars.hpp"
#include "game/scene_util.hpp"

namespace torvu {
class Graph;
namespace gltf {
struct Document;
}
}  // namespace torvu

namespace varlen::client {

using game::f32;
using game::u8;
using game::usize;
using NodeHandle = torvu::Handle<torvu::Node>;

namespace glb_lights {

enum class LightKindTag : u8 { Directional, Point, Spot };

struct LightKind {
  LightKindTag tag = LightKindTag::Point;
  // Radians, as in the file; only for `Spot`.
  f32 inner_cone_angle = 0.0f;
  f32 outer_cone_angle = 0.0f;
};

struct LightInfo {
  std::string name;  // "<unnamed>" for a node without one
  LightKind kind;
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f, -1.0f, 0.0f};  // where the light shines: the node's world -Z
  glm::vec3 color{1.0f};
  f32 intensity = 1.0f;  // lux for a directional light, candela otherwise
  f32 range = 15.0f;     // metres, at most 15
  f32 sun_angle = 0.00918f;
};

inline constexpr f32 kMaxLightRange = 15.0f;
inline constexpr f32 kDefaultSunAngle = 0.00918f;
inline constexpr f32 kLumensPerIntensity = 683.0f;
inline constexpr f32 kFourPi = 12.566371f;

// The sun chosen from the list.
struct MapSun {
  bool chosen = false;
  glm::vec3 direction{0.0f, -1.0f, 0.0f};
  std::array<u8, 3> color{252, 211, 192};
  f32 intensity = 2.0f;
};

// What the scene got: the sun as settled (the map's or the default) and the light nodes, all
// directly under the graph's root.
struct MapLights {
  glm::vec3 sun_dir{0.0f, -1.0f, 0.0f};
  std::array<u8, 3> sun_color{252, 211, 192};
  f32 sun_intensity = 2.0f;
  NodeHandle sun;
  std::vector<NodeHandle> lights;  // point and spot lights, in list order
  usize point_count = 0;
  usize spot_count = 0;
};

// The byte of a linear colour channel: clamped to [0, 1], times 255, truncated.
u8 color_byte(f32 channel);
// Candela of a point or spot light as the engine's intensity: × 4π ÷ 683.
f32 runtime_intensity(f32 candela);
// The shortest-arc rotation turning +Y onto `target` (a unit vector); the identity when
// `target` is zero, parallel or opposite to +Y.
glm::quat rotation_from_y(glm::vec3 target);

// Appends one record per light-carrying node of the subtree under `node`, each node before its
// children, children in stored order. The document has been validated: its hierarchy is a forest
// of bounded depth, so the walk (an explicit stack) always ends.
void walk(const torvu::gltf::Document& document, usize node, const glm::mat4& parent,
          std::vector<LightInfo>& list);

// Reads the map file's lights: its header and JSON only (a GLB's binary chunk is never read).
// A file that cannot be opened, read, parsed or validated gives a warning and no lights.
std::vector<LightInfo> read_map_lights(std::string_view map_path);

// The first directional light of the list; later ones are named in a warning.
MapSun choose_sun(const std::vector<LightInfo>& lights);

// "SunLight" and the point and spot light nodes, under the graph's root. A sun direction that is
// not a unit vector after normalising is a map error, and nothing is built.
std::expected<MapLights, game::MapError> build_map_lights(torvu::Graph& graph,
                                                          const std::vector<LightInfo>& lights,
                                                          const MapSun& sun);

// Removes every directional, point and spot light node below `root` (the glTF importer makes
// them; the map's lights are built from the file instead) and says how many went.
usize remove_imported_lights(torvu::Graph& graph, NodeHandle root);

}  // namespace glb_lights
}  // namespace varlen::client
