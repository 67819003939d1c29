#pragma once

// The map's image-based-light probes: each "hdri_<easing>" marker cube becomes a cube map built
// from six face files next to the map and the box in which it lights the scene; the one
// `hdri_default` marker lights everything outside the others.
#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/map/zone_easing.hpp"
#include "game/map_error.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-math/aabb.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {
class Scene;
class Node;
}  // namespace torvu

namespace varlen::client {

using game::f32;
using game::i32;
using game::usize;

// The faces in the order they are looked for, captured and stitched.
inline constexpr std::array<std::string_view, 6> kProbeFaces = {"posx", "negx", "posy", "negy", "posz", "negz"};

namespace hdri_probes {

struct Marker {
  std::string raw_name;  // as stored in the map, copy suffix included
  Easing easing = Easing::Default;
  torvu::AxisAlignedBoundingBox aabb;
  usize probe_index = 0;  // of its cube map in the scene's `hdri_probes`
  f32 current_weight = 0.0f;
  i32 prev_logged_bucket = -1;

  friend bool operator==(const Marker&, const Marker&) = default;
};

// The easing of a marker name, or the reason it is none: "missing 'hdri_' tag in '{}'" and the
// other three texts.
std::expected<Easing, std::string> parse_marker_name(std::string_view name);

}  // namespace hdri_probes

// The name of a marker's face files: its name after the first "hdri_" (the whole name without one).
std::string_view probe_face_stem(std::string_view marker_name);
// "{map folder}/hdris/{stem}_{face}.jpg".
std::filesystem::path probe_face_path(std::string_view map_folder, std::string_view marker_name,
                                      std::string_view face);
// That path when the file is there (its metadata can be read).
std::optional<std::filesystem::path> resolve_face_path(std::string_view map_folder, std::string_view marker_name,
                                                       std::string_view face);
// One face file as an RGB32F texture of linear light, highlights expanded and every row mirrored,
// in a new embedded resource; a file that cannot be read or decoded, is not square or does not
// make the texture is a map fault.
std::expected<torvu::UntypedResource, game::MapError> load_hdr_face(const std::filesystem::path& path,
                                                                    std::string_view marker_name,
                                                                    std::string_view face);
// A 1 x 1 RGB32F face of (0.5, 0.5, 0.5).
torvu::UntypedResource build_gray_fallback_face();
// Where the capture stands for a marker: the box centre, 1.7 m above the box bottom.
glm::vec3 probe_capture_position(const torvu::AxisAlignedBoundingBox& box);

struct HdriProbeSystem {
  std::vector<hdri_probes::Marker> markers;  // in probe order

  // One update of the blend at the listener: each zone's weight eased and normalised (the
  // default probe where no zone reaches), smoothed with a half-life of 0.2 s, logged per 0.05
  // step, and the two strongest probes with the second's share written into the scene's
  // `active_hdri_probes` and `hdri_probe_blend`. Nothing without markers.
  void tick(torvu::Scene& scene, glm::vec3 listener, f32 dt);

  // Reads, checks and removes the markers under `map_root`, loads their faces from
  // `map_folder`/hdris and fills the scene's probe lists, the default marker active. The scene's
  // previous probe state must be cleared by the caller.
  static std::expected<HdriProbeSystem, game::MapError> load(torvu::Scene& scene, torvu::Handle<torvu::Node> map_root,
                                                             std::string_view map_folder);
  // Builds every marker's cube map again from the files on disk (grey where a face is missing)
  // and puts it at its probe index; weights and indices stay. A failure stops the program.
  static void reload_cubemaps(const std::vector<hdri_probes::Marker>& markers,
                              std::vector<torvu::UntypedResource>& scene_probes, std::string_view map_folder);
};

}  // namespace varlen::client
