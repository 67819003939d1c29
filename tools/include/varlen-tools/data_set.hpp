#pragma once

// The whole generated data set: `write_data_set` writes every file the game reads under one
// root folder (the game's data/ folder): the maps, the soldier, the weapons, the sounds, the
// HRIR set, the HUD font and the map shaders. The files depend on nothing but the generator:
// the same generator writes the same bytes on every machine, so a client and a server that
// generated their data apart agree on it.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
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

// Writes the parts' files under `root` (created when missing), each through a temporary file
// so that an interrupted run leaves no truncated file. Returns what was written, by path.
std::expected<std::vector<DataFile>, std::string> write_data_set(const std::filesystem::path& root,
                                                                 std::span<const DataPart> parts = kAllDataParts);

// The relative paths `write_data_set` writes for these parts, by path.
std::vector<std::string> data_set_paths(std::span<const DataPart> parts = kAllDataParts);

}  // namespace varlen::tools
