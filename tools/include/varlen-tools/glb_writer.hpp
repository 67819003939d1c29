#pragma once

// Writes a map description as a binary glTF 2.0 file: one node per shape, named after it, with
// its position and rotation; boxes and ramps carry a mesh of the same name (positions, flat
// normals and indices in the BIN chunk) drawn with the map's one default material; markers are
// empty nodes. All nodes are roots of the one scene, in description order.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "varlen-tools/map_description.hpp"

namespace varlen::tools {

// The material every mesh of a generated map uses.
inline constexpr std::string_view kDefaultMaterialName = "map_default";
inline constexpr std::string_view kGeneratorName = "varlen_mapgen";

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

// The bytes of the GLB file.
std::expected<std::vector<u8>, MapWriteError> write_map_glb(const MapDescription& map);

// Writes the GLB to `path` through a temporary file beside it, so that a failed write never
// leaves a truncated map behind. Returns the file's size.
std::expected<usize, MapWriteError> write_map_glb_file(const MapDescription& map, const std::filesystem::path& path);

}  // namespace varlen::tools
