#pragma once

// JSON reading for the glTF layer: nlohmann's parser behind a nesting limit (the parsed value's
// copies, comparisons and destruction recurse), with its failures turned into `JsonError`.
#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>

#include "torvu-impl/import/gltf/error.hpp"

namespace torvu::gltf::json_support {

std::expected<nlohmann::json, JsonError> parse_json(std::string_view text, usize max_depth);

}  // namespace torvu::gltf::json_support
