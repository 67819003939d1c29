/*
 * Turns map nodes whose names contain "hdri_" into image-based light probes. HdriProbeSystem::load
 * finds the marker nodes, checks their names and face files, builds a cube map for each, appends
 * it to the scene and then removes the node. What remains is a Marker holding the easing, the
 * world box and the index of its cube map in the scene, and that index is what later code uses to
 * reach the probe. reload_cubemaps reads the same files again and replaces the cube maps in place.
 * Faults during loading are returned as a MapError, while faults during a reload panic.
 */
#include "client/map/hdri_probes.hpp"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

#include <fmt/format.h>
#include <glm/mat4x4.hpp>

#include "client/map/face_image.hpp"
#include "client/map/map_walk.hpp"
#include "game/log.hpp"
#include "game/surface_material.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sky_box.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {
namespace hdri_probe_load_cpp {

using game::MapError;
using NodeHandle = torvu::Handle<torvu::Node>;

constexpr std::string_view kHdriTarget = "client::hdri_probes";
constexpr std::string_view kTag = "hdri_";

// A marker node as found in the graph. The name and box are copied out because the node is removed
// once its probe is loaded.
struct Found {
  std::string name;
  NodeHandle handle;
  torvu::AxisAlignedBoundingBox box;
};

// A marker whose name has passed the checks. faces_present is true only if all six files were
// found, and it decides between reading them and using grey for the whole cube.
struct Parsed {
  Found found;
  Easing easing = Easing::Default;
  bool faces_present = false;
};

std::string vec_text(const glm::vec3& v) { return fmt::format("[{}, {}, {}]", v.x, v.y, v.z); }

// Not a number wins, so that a broken transform cannot hide behind the other corners.
f32 min_or_nan(f32 a, f32 b) { return std::isnan(a) || std::isnan(b) ? std::numeric_limits<f32>::quiet_NaN() : std::min(a, b); }
f32 max_or_nan(f32 a, f32 b) { return std::isnan(a) || std::isnan(b) ? std::numeric_limits<f32>::quiet_NaN() : std::max(a, b); }

// The unit cube (±1) through the node's world matrix.
torvu::AxisAlignedBoundingBox marker_box(const glm::mat4& world) {
  torvu::AxisAlignedBoundingBox box;
  // The three low bits of i pick the sign on each axis, so i = 5 (binary 101) is the corner (1,
  // -1, 1). All eight corners are needed because a rotation can make any of them the outermost. A
  // node at x = 10 with scale 3 and no rotation spans 7 to 13 on that axis.
  for (int i = 0; i < 8; ++i) {
    const glm::vec4 corner((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
    glm::vec4 p = world * corner;
    if (p.w != 0.0f) p /= p.w;
    for (int k = 0; k < 3; ++k) box.min[k] = min_or_nan(box.min[k], p[k]), box.max[k] = max_or_nan(box.max[k], p[k]);
  }
  return box;
}

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The six faces of a marker in face-file order: loaded when `present`, else grey.
std::expected<std::array<torvu::UntypedResource, 6>, MapError> build_faces(std::string_view folder,
                                                                           std::string_view name, bool present) {
  std::array<torvu::UntypedResource, 6> faces;
  for (usize i = 0; i < kProbeFaces.size(); ++i) {
    // The path is resolved again even when the files were seen earlier, so a face that has
    // disappeared since then turns grey here instead of failing to open.
    const auto path = present ? resolve_face_path(folder, name, kProbeFaces[i]) : std::nullopt;
    if (!path) {
      faces[i] = build_gray_fallback_face();
      continue;
    }
    auto face = load_hdr_face(*path, name, kProbeFaces[i]);
    // A face that exists but cannot be loaded is an error and does not fall back to grey, so a
    // damaged file is reported and not hidden.
    if (!face) return std::unexpected(std::move(face.error()));
    faces[i] = std::move(*face);
  }
  return faces;
}

bool all_faces_exist(std::string_view folder, std::string_view name) {
  for (std::string_view face : kProbeFaces)
    if (!resolve_face_path(folder, name, face)) return false;
  return true;
}

// The cube map of six faces in posx, negx, posy, negy, posz, negz order.
std::expected<torvu::UntypedResource, std::string> build_cubemap(std::array<torvu::UntypedResource, 6> faces) {
  // The position in the array alone decides the side: posx goes to left, negx to right, and so on.
  // The order of kProbeFaces and this list must therefore change together.
  torvu::SkyBox sky;
  sky.left = std::move(faces[0]);
  sky.right = std::move(faces[1]);
  sky.top = std::move(faces[2]);
  sky.bottom = std::move(faces[3]);
  sky.front = std::move(faces[4]);
  sky.back = std::move(faces[5]);
  if (auto built = sky.create_cubemap(); !built) return std::unexpected(built.error().to_string());
  // An empty message marks the case where the call succeeded but left no cube map. Callers test
  // for it to choose their wording, so a real failure needs a non-empty text.
  if (!sky.cubemap) return std::unexpected(std::string());
  return std::move(*sky.cubemap);
}

}  // namespace hdri_probe_load_cpp

using namespace hdri_probe_load_cpp;

// Takes the easing from what follows the tag once the copy suffix is gone: "hdri_soft.001" is
// stripped to "hdri_soft" and gives the token "soft". Text before the tag is ignored, but a
// further underscore after it is refused, so "hdri_soft_2" is an error.
std::expected<Easing, std::string> hdri_probes::parse_marker_name(std::string_view name) {
  const std::string_view stripped = strip_copy_suffix(name);
  const usize at = stripped.find(kTag);
  if (at == std::string_view::npos) return std::unexpected(fmt::format("missing 'hdri_' tag in '{}'", stripped));
  const std::string_view token = stripped.substr(at + kTag.size());
  if (token.empty()) return std::unexpected(fmt::format("empty easing token in '{}'", stripped));
  if (token.find('_') != std::string_view::npos)
    return std::unexpected(fmt::format(
        "unexpected extra tokens after easing in '{}' (format is hdri_<easing> with optional .NNN)", stripped));
  if (auto easing = parse_easing(token)) return *easing;
  return std::unexpected(fmt::format("unknown easing '{}' in '{}'", token, stripped));
}

// Unlike parse_marker_name, this keeps the copy suffix, so "hdri_soft" and "hdri_soft.001" share
// an easing but use separate face files. Text before the tag is dropped, so "a_hdri_soft" and
// "hdri_soft" would share files, which parse_markers refuses. A name without the tag is used
// whole.
std::string_view probe_face_stem(std::string_view marker_name) {
  const usize at = marker_name.find(kTag);
  return at == std::string_view::npos ? marker_name : marker_name.substr(at + kTag.size());
}

// Folder "maps/a", marker "hdri_soft.001" and face "posx" give "maps/a/hdris/soft.001_posx.jpg".
std::filesystem::path probe_face_path(std::string_view map_folder, std::string_view marker_name,
                                      std::string_view face) {
  return fmt::format("{}/hdris/{}_{}.jpg", map_folder, probe_face_stem(marker_name), face);
}

std::optional<std::filesystem::path> resolve_face_path(std::string_view map_folder, std::string_view marker_name,
                                                       std::string_view face) {
  std::filesystem::path path = probe_face_path(map_folder, marker_name, face);
  std::error_code error;
  // The overload with an error code does not throw for a failed lookup. Any such failure, not just
  // a missing file, counts as no face.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return std::nullopt;
  return path;
}

// Reads one face file and returns it as a float texture embedded in a resource. Open failures and
// decode failures get different messages, because the first points at the path and the second at
// the file's contents.
std::expected<torvu::UntypedResource, MapError> load_hdr_face(const std::filesystem::path& path,
                                                              std::string_view marker_name, std::string_view face) {
  auto image = read_rgb_image(path);
  if (!image) {
    const bool open = image.error().kind == ImageReadError::Kind::Open;
    return std::unexpected(MapError{
        open ? fmt::format("FATAL: hdri marker '{}' face '{}' failed to open '{}': {}", marker_name, face,
                           path.string(), image.error().text)
             : fmt::format("FATAL: hdri marker '{}' face '{}' decode failed at '{}': {}", marker_name, face,
                           path.string(), image.error().text)});
  }
  const u32 n = image->width;
  if (image->height != n)
    return std::unexpected(MapError{fmt::format(
        "FATAL: hdri marker '{}' face '{}' is {}x{}; cube faces must be square (rerun --capture-ibl to regenerate)",
        marker_name, face, image->width, image->height)});
  // Three floats per texel. The size is widened before the multiplication so that a large face
  // does not overflow 32 bits.
  std::vector<f32> texels(static_cast<usize>(n) * n * 3);
  for (u32 y = 0; y < n; ++y)
    for (u32 x = 0; x < n; ++x) {
      const u8* p = image->pixels.data() + (static_cast<usize>(y) * n + x) * 3;
      const glm::vec3 c = expand_highlights(p[0], p[1], p[2]);
      // Each row is mirrored while the row order stays the same: in a face 256 wide, source column
      // 0 is written to column 255. Both offsets step by three values per texel.
      f32* out = texels.data() + (static_cast<usize>(y) * n + (n - 1 - x)) * 3;
      out[0] = c.x, out[1] = c.y, out[2] = c.z;
    }
  // The texture takes raw bytes, so the floats are copied bit for bit. The buffer has to be
  // exactly n * n * 12 bytes to match the RGB32F layout.
  std::vector<u8> bytes(texels.size() * sizeof(f32));
  std::memcpy(bytes.data(), texels.data(), bytes.size());
  auto texture =
      torvu::Texture::from_bytes(torvu::TextureKind::rectangle(n, n), torvu::TexturePixelKind::RGB32F, std::move(bytes));
  if (!texture)
    return std::unexpected(
        MapError{fmt::format("FATAL: hdri marker '{}' face '{}' RGB32F layout mismatch ({}x{})", marker_name, face, n, n)});
  return torvu::UntypedResource::new_embedded(std::make_unique<torvu::Texture>(std::move(*texture)));
}

// Makes a single mid-grey texel, three floats of four bytes each. The size is fixed and correct by
// construction, so a refusal can only be a programming error and panics instead of returning a
// MapError.
torvu::UntypedResource build_gray_fallback_face() {
  std::vector<u8> bytes(3 * sizeof(f32));
  const f32 grey[3] = {0.5f, 0.5f, 0.5f};
  std::memcpy(bytes.data(), grey, bytes.size());
  auto texture = torvu::Texture::from_bytes(torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGB32F,
                                            std::move(bytes));
  if (!texture) torvu::panic("a 1x1 RGB32F texture takes 12 bytes");
  return torvu::UntypedResource::new_embedded(std::make_unique<torvu::Texture>(std::move(*texture)));
}

// Centred on the box horizontally but measured up from its bottom, so the height does not depend
// on how tall the box is: a box whose lowest y is 2 gives 3.7.
glm::vec3 probe_capture_position(const torvu::AxisAlignedBoundingBox& box) {
  const glm::vec3 c = box.center();
  return {c.x, box.min.y + 1.7f, c.z};
}

namespace hdri_probe_load_cpp {

// The map's nodes named with the tag, each with the box of its unit cube in the world.
std::expected<std::vector<Found>, MapError> find_markers(const torvu::Graph& graph, NodeHandle map_root) {
  std::vector<Found> found;
  std::optional<MapError> fault;
  walk_map_subtree(graph, map_root, [&](NodeHandle h) {
    // The walk goes on after a fault, so later nodes are passed over and the first fault is the
    // one reported.
    if (fault) return;
    const torvu::Node& node = graph[h];
    // Lower case is used only for this search. The name is stored as written, because the face
    // paths are built from it.
    if (game::ascii_lowercase(node.name()).find(kTag) == std::string::npos) return;
    // Reads the cached global transform, so the graph's hierarchy must have been updated before
    // this function runs.
    const torvu::AxisAlignedBoundingBox box = marker_box(node.base().global_transform());
    if (!finite(box.min) || !finite(box.max)) {
      fault = MapError{fmt::format(
          "FATAL: hdri marker '{}' has a non-finite global transform (min={}, max={}). The marker's transform "
          "chain contains NaN/Inf — check parent collections for zero or non-finite scale.",
          node.name(), vec_text(box.min), vec_text(box.max))};
      return;
    }
    found.push_back({std::string(node.name()), h, box});
  });
  if (fault) return std::unexpected(std::move(*fault));
  return found;
}

// Each marker's easing from its name and whether its six faces are on disk (a missing one is
// told, and the marker lit by the grey cube); exactly one map-wide default, and no two markers
// sharing face files.
std::expected<std::vector<Parsed>, MapError> parse_markers(std::vector<Found> found, std::string_view map_folder) {
  // Works through the markers one by one and then checks the set as a whole. A bad name or a wrong
  // number of defaults stops the load, while missing face files only cost the marker its own
  // lighting.
  std::vector<Parsed> parsed;
  usize defaults = 0;
  for (Found& f : found) {
    auto easing = hdri_probes::parse_marker_name(f.name);
    if (!easing)
      return std::unexpected(MapError{fmt::format(
          "FATAL: hdri marker '{}': {} (expected hdri_<easing> with easing in soft/medium/hard/instant/default)",
          f.name, easing.error())});
    bool present = true;
    for (std::string_view face : kProbeFaces) {
      if (resolve_face_path(map_folder, f.name, face)) continue;
      VLOG_WARN(kHdriTarget,
                "HDRI: marker '{}' has no face '{}' ({}); using the grey fallback cube map. Re-bake the map or run "
                "--capture-ibl to generate the face files.",
                f.name, face, probe_face_path(map_folder, f.name, face).string());
      // One missing face is enough to make the whole cube grey, so the search stops and each
      // marker is warned about at most once.
      present = false;
      break;
    }
    // The comparison adds 0 or 1. A copy such as "hdri_default.001" counts as well, since the
    // suffix is stripped before the easing is read.
    defaults += *easing == Easing::Default;
    parsed.push_back({std::move(f), *easing, present});
  }
  if (defaults == 0)
    return std::unexpected(MapError{
        "FATAL: no `hdri_default` marker in map; every map needs exactly one map-wide IBL fallback. Add a cube "
        "named `hdri_default` somewhere in the .blend."});
  if (defaults > 1)
    return std::unexpected(MapError{fmt::format(
        "FATAL: {} `hdri_default` markers in map; only one map-wide IBL fallback is allowed", defaults)});
  // One set of face files can light only one probe, and a capture would write one over the other.
  for (usize i = 0; i < parsed.size(); ++i)
    for (usize j = i + 1; j < parsed.size(); ++j)
      if (probe_face_stem(parsed[i].found.name) == probe_face_stem(parsed[j].found.name))
        return std::unexpected(MapError{
            fmt::format("FATAL: hdri markers '{}' and '{}' both use face files '{}_*.jpg'; rename one",
                        parsed[i].found.name, parsed[j].found.name, probe_face_stem(parsed[i].found.name))});
  return parsed;
}

// The marker's cube map and geometry added to the scene's probes (the default has no geometry:
// it lights the whole map); the marker as the system keeps it.
std::expected<hdri_probes::Marker, MapError> load_probe(torvu::Scene& scene, const Parsed& p,
                                                        std::string_view map_folder) {
  const std::string& name = p.found.name;
  auto faces = build_faces(map_folder, name, p.faces_present);
  if (!faces) return std::unexpected(std::move(faces.error()));
  auto cubemap = build_cubemap(std::move(*faces));
  if (!cubemap)
    return std::unexpected(MapError{
        cubemap.error().empty()
            ? fmt::format("FATAL: hdri marker '{}': SkyBox produced no cubemap", name)
            : fmt::format("FATAL: hdri marker '{}': SkyBoxBuilder::build failed: {}", name, cubemap.error())});
  // Taken before the push, so it is the position the new cube map is about to get. Exactly one
  // geometry entry is pushed for each cube map, and the two lists stay in step only if they had
  // equal lengths before.
  const usize index = scene.hdri_probes.size();
  scene.hdri_probes.push_back(std::move(*cubemap));
  const torvu::AxisAlignedBoundingBox& box = p.found.box;
  if (p.easing == Easing::Default)
    scene.hdri_probe_geometries.push_back(std::nullopt);
  else
    scene.hdri_probe_geometries.push_back(torvu::HdriProbeGeometry{box.min, box.max, probe_capture_position(box)});
  const glm::vec3 c = box.center(), half = box.half_extents();
  VLOG_INFO(kHdriTarget,
            "HDRI: loaded '{}' easing={} probe_index={} aabb_center=[{:.2f},{:.2f},{:.2f}] "
            "aabb_half=[{:.2f},{:.2f},{:.2f}]",
            name, easing_name(p.easing), index, c.x, c.y, c.z, half.x, half.y, half.z);
  // The default starts at full weight and the others at zero, the same weights that tick aims for
  // when the listener is outside every zone, so nothing fades in at the start.
  return hdri_probes::Marker{name, p.easing, box, index, p.easing == Easing::Default ? 1.0f : 0.0f, -1};
}

}  // namespace hdri_probe_load_cpp

std::expected<HdriProbeSystem, MapError> HdriProbeSystem::load(torvu::Scene& scene, NodeHandle map_root,
                                                               std::string_view map_folder) {
  torvu::Graph& graph = scene.graph;
  // find_markers measures the boxes from global transforms, which have to be current before it is
  // called.
  graph.update_hierarchical_data_for_descendants(graph.root());
  auto found = find_markers(graph, map_root);
  if (!found) return std::unexpected(std::move(found.error()));
  // A map without markers is valid. The scene's probe slots are cleared, and the empty system
  // returned makes tick return at once, so they stay that way.
  if (found->empty()) {
    VLOG_INFO(kHdriTarget, "HDRI: no hdri_* markers in map; using engine fallback");
    scene.active_hdri_probes = {std::nullopt, std::nullopt};
    scene.hdri_probe_blend = 0.0f;
    return HdriProbeSystem{};
  }
  auto parsed = parse_markers(std::move(*found), map_folder);
  if (!parsed) return std::unexpected(std::move(parsed.error()));

  HdriProbeSystem system;
  usize default_index = 0;
  // Loading comes before removal for each marker, and everything needed from the node was copied
  // earlier by find_markers.
  for (Parsed& p : *parsed) {
    auto marker = load_probe(scene, p, map_folder);
    if (!marker) return std::unexpected(std::move(marker.error()));
    // Remembers where the one default ended up in the scene's list, which need not be position 0.
    // parse_markers has made sure that it exists.
    if (p.easing == Easing::Default) default_index = marker->probe_index;
    system.markers.push_back(std::move(*marker));
    // A marker nested in another went with the outer one's subtree.
    if (graph.try_get_node(p.found.handle)) graph.remove_node(p.found.handle);
  }
  // Both slots start on the default with no blend, so the scene has valid lighting before the
  // first tick.
  scene.active_hdri_probes = {default_index, default_index};
  scene.hdri_probe_blend = 0.0f;
  return system;
}

// Replaces only the cube maps. Markers, indices and probe geometry stay as loaded, so moved or
// renamed markers are not picked up here.
void HdriProbeSystem::reload_cubemaps(const std::vector<hdri_probes::Marker>& markers,
                                      std::vector<torvu::UntypedResource>& scene_probes,
                                      std::string_view map_folder) {
  for (const hdri_probes::Marker& marker : markers) {
    const std::string& name = marker.raw_name;
    // A partial set would mix 256-texel faces with 1-texel grey ones, which make no cube map.
    auto faces = build_faces(map_folder, name, all_faces_exist(map_folder, name));
    // There is no error result to return, so a face that cannot be loaded ends the program with
    // the same message that load would give.
    if (!faces) torvu::panic(faces.error().message);
    auto cubemap = build_cubemap(std::move(*faces));
    if (!cubemap)
      torvu::panic(cubemap.error().empty()
                       ? fmt::format("FATAL: hdri marker '{}': SkyBox produced no cubemap on reload", name)
                       : fmt::format("FATAL: hdri marker '{}': SkyBoxBuilder::build failed during reload: {}", name,
                                     cubemap.error()));
    // Guards the write below against a probe list that does not belong to these markers.
    if (marker.probe_index >= scene_probes.size())
      torvu::panic(fmt::format("FATAL: hdri marker '{}': probe_index {} out of bounds (scene has {} probes)", name,
                               marker.probe_index, scene_probes.size()));
    scene_probes[marker.probe_index] = std::move(*cubemap);
    VLOG_INFO(kHdriTarget, "HDRI: reloaded '{}' from disk (probe_index={})", name, marker.probe_index);
  }
}

}  // namespace varlen::client
