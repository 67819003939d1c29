#pragma once

// The maps of the data set. Their descriptions are the text files under tools/maps/, built into
// the library so that the generator needs no source tree: tools/maps/<folder>.map becomes
// data/maps/<folder>/map.glb (or map_baked.glb for a baked map).
#include <span>
#include <string_view>

namespace varlen::tools {

struct ShippedMap {
  std::string_view folder;  // under data/maps/, e.g. "yard" or "_tests/test_deterministic"
  std::string_view text;    // the description
};

// The folder of the default map.
inline constexpr std::string_view kDefaultMapFolder = "yard";

// Every shipped map, ordered by folder.
std::span<const ShippedMap> shipped_maps();

// The map in `folder`, or null.
const ShippedMap* find_shipped_map(std::string_view folder);

}  // namespace varlen::tools
