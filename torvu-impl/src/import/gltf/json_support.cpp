#include "json_support.hpp"

#include <fmt/format.h>

namespace torvu::gltf::json_support {

namespace {

// Line and column (from 1) of the byte at `offset`.
JsonError json_error_at(std::string_view text, usize offset, std::string description) {
  JsonError error;
  error.description = std::move(description);
  error.line = 1;
  error.column = 1;
  offset = std::min(offset, text.size());
  for (usize i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++error.line;
      error.column = 1;
    } else {
      ++error.column;
    }
  }
  return error;
}

// The offset of the first bracket that opens level `max_depth + 1`, if any.
std::optional<usize> find_too_deep(std::string_view text, usize max_depth) {
  usize depth = 0;
  bool in_string = false;
  for (usize i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// nlohmann's message without its "[json.exception...] parse error at line L, column C: " head.
std::string parse_error_description(std::string_view what) {
  const usize column = what.find("column ");
  if (column != std::string_view::npos) {
    const usize colon = what.find(": ", column);
    if (colon != std::string_view::npos) return std::string(what.substr(colon + 2));
  }
  const usize bracket = what.find("] ");
  if (bracket != std::string_view::npos) return std::string(what.substr(bracket + 2));
  return std::string(what);
}

}  // namespace

std::expected<nlohmann::json, JsonError> parse_json(std::string_view text, usize max_depth) {
  if (const auto deep = find_too_deep(text, max_depth)) {
    return std::unexpected(
        json_error_at(text, *deep, fmt::format("nesting deeper than {} levels", max_depth)));
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    // `byte` counts from 1 and names the character the parser stopped at.
    const usize offset = e.byte > 0 ? e.byte - 1 : 0;
    return std::unexpected(json_error_at(text, offset, parse_error_description(e.what())));
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(JsonError{parse_error_description(e.what()), 0, 0});
  }
}

}  // namespace torvu::gltf::json_support
