#pragma once

// Writes a map description as a binary glTF 2.0 file: one root node per shape, named after it,
// with its position and rotation; mesh shapes carry a mesh of the same name (positions, normals,
// texture coordinates, and on baked maps the lightmap coordinates of the second set) drawn
// with a material chosen by the name's role or surface tag; markers are empty nodes and lights
// carry KHR_lights_punctual lights. The nodes keep the description's order, so spawns are
// read in file order.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "varlen-tools/lightmap.hpp"
#include "varlen-tools/map_description.hpp"
#include "varlen-tools/map_geometry.hpp"

namespace varlen::tools {

inline constexpr std::string_view kGeneratorName = "varlen_mapgen";
// The material name of the lightmap texture's image.
inline constexpr std::string_view kLightmapImageName = "lightmap";

class MapWriteError {
 public:
  enum class Kind : u8 {
    Invalid,   // the description fails `validate_map`
    TooLarge,  // the file would not fit the container's 32-bit lengths
    Io,        // the file could not be written
  };

  Kind kind = Kind::Invalid;
  std::string message;

  friend bool operator==(const MapWriteError&, const MapWriteError&) = default;
  std::string to_string() const { return message; }
};

// The linear colour and opacity a mesh of this shape is drawn with when its description gives
// none: by its role (zones, panes, markers, ...) or its surface tag.
struct ShapeLook {
  std::string material;  // the base of the material's name
  glm::vec3 color{0.5f};
  f32 alpha = 1.0f;
};
ShapeLook default_look(const MapShape& shape);

// What a map's file is made from: its description, each shape's geometry and, on a baked map,
// the lightmap. The probe faces of the map are drawn from the same.
struct BakedMap {
  MapDescription map;
  std::vector<ShapeGeometry> geometry;  // `geometry[i]` is `shape_geometry(map.shapes[i])`
  std::optional<Lightmap> lightmap;
};
std::expected<BakedMap, MapWriteError> bake_map(MapDescription map);

// The first texture coordinates of a shape's vertices as the file holds them: its surface
// texture's layout, or the geometry's own metres for a shape without one.
std::vector<glm::vec2> shape_tex_coords(const MapShape& shape, const ShapeGeometry& geometry);

// The bytes of the GLB file.
std::expected<std::vector<u8>, MapWriteError> write_map_glb(const MapDescription& map);
std::expected<std::vector<u8>, MapWriteError> write_map_glb(const BakedMap& baked);

// Writes bytes to `path` through a temporary file beside it, so that a failed write never
// leaves a truncated file behind. The error text names the path.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::span<const u8> bytes);

// `write_map_glb` into `path`. Returns the file's size.
std::expected<usize, MapWriteError> write_map_glb_file(const MapDescription& map, const std::filesystem::path& path);

}  // namespace varlen::tools
