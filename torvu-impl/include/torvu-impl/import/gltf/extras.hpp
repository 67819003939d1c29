#pragma once

// Morph-target names that exporters write into a mesh's "extras" as "targetNames".
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-impl/import/gltf/error.hpp"

namespace torvu::gltf {

struct TargetNames {
  std::vector<std::string> names;
  // "targetNames" is there but is not an array of strings: the names are empty and the
  // importer warns about it.
  bool unusable = false;
};

// Reads the names from an "extras" JSON text. Not JSON: the error. Not an object, no
// "targetNames", or an empty array: no names, usable.
std::expected<TargetNames, JsonError> read_target_names(std::string_view extras);

}  // namespace torvu::gltf
