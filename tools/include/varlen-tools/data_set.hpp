#pragma once

// The whole generated data set: `write_data_set` writes every file the game reads under one
// root folder (the game's data/ folder): the maps, the soldier, the weapons, the sounds, the
// HRIR set, the HUD font and the map shaders. The files depend on nothing but the generator:
// the same generator writes the same bytes on every machine, so a client and a server that
// generated their data apart agree on it.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::u8;
using torvu::usize;

// Groups of files, to write only what a test needs.
enum class DataPart : u8 { Maps, Characters, Weapons, Sounds, Hrir, Fonts, Shaders, Scripts };

inline constexpr DataPart kAllDataParts[] = {DataPart::Maps,   DataPart::Characters, DataPart::Weapons,
                                             DataPart::Sounds, DataPart::Hrir,       DataPart::Fonts,
                                             DataPart::Shaders, DataPart::Scripts};

// "maps", "characters", "weapons", "sounds", "hrir", "fonts", "shaders", "scripts".
std::string_view data_part_name(DataPart part);

struct DataFile {
  std::string path;  // relative to the root, '/' separated
  usize size = 0;
};

// The extensions the engine's resource loaders read. The resource registry keeps each such
// file's UUID in a ".meta" side file beside it and writes one, with a warning, where it finds
// none: the data set comes with them, so that a first start over it writes and warns of nothing.
inline constexpr std::string_view kResourceExtensions[] = {
    "gltf", "glb",  "kzs",  "fbx",    "jpg",   "jpeg",    "tga",   "gif",     "bmp",            "png", "tiff",
    "tif",  "dds",  "wav",  "ogg",    "hrir",  "shader",  "material", "surface", "curve", "crv", "tileset",
    "tile_map_brush", "ttf", "otf", "ui"};

// The side file of the data set's file at `path` (relative to the root): the registry's 60-byte
// record with a UUID made from the path alone, so that every run and machine writes the same.
// None for a file no loader reads.
std::optional<std::string> resource_side_file(std::string_view path);

// Writes the parts' files under `root` (created when missing), each through a temporary file
// so that an interrupted run leaves no truncated file, and the side file of each resource among
// them. Returns what was written, by path.
std::expected<std::vector<DataFile>, std::string> write_data_set(const std::filesystem::path& root,
                                                                 std::span<const DataPart> parts = kAllDataParts);

// The relative paths `write_data_set` writes for these parts, side files included, by path.
std::vector<std::string> data_set_paths(std::span<const DataPart> parts = kAllDataParts);

}  // namespace varlen::tools
