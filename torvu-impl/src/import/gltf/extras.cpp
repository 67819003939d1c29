/*
 * Extracts the `targetNames` strings from a JSON extras text: missing names give an empty result,
 * wrongly shaped ones an empty result flagged `unusable`, and text that does not parse is an
 * error.
 */
#include "torvu-impl/import/gltf/extras.hpp"

#include "json_support.hpp"
#include "torvu-impl/import/gltf/document.hpp"

namespace torvu::gltf {

std::expected<TargetNames, JsonError> read_target_names(std::string_view extras) {
  auto value = json_support::parse_json(extras, kMaxJsonDepth);
  if (!value) return std::unexpected(std::move(value.error()));
  TargetNames result;
  if (!value->is_object()) return result;
  const auto found = value->find("targetNames");
  if (found == value->end()) return result;
  if (!found->is_array()) {
    result.unusable = true;
    return result;
  }
  for (const auto& name : *found) {
    if (!name.is_string()) {
      // One bad entry discards the names before it: ["a", 3] yields none.
      result.names.clear();
      result.unusable = true;
      return result;
    }
    result.names.push_back(name.get<std::string>());
  }
  return result;
}

}  // namespace torvu::gltf
