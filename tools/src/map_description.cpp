#include "varlen-tools/map_description.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <unordered_map>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/panic.hpp"

namespace varlen::tools {

namespace map_description_detail {

// A name as it may be shown in a message: bounded, with anything unprintable replaced.
std::string shown(std::string_view text) {
  constexpr usize kShownLength = 64;
  std::string out;
  for (char c : text.substr(0, kShownLength)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (text.size() > kShownLength) out += "...";
  return out;
}

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  usize i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const usize start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<f32> parse_number(std::string_view word) {
  f32 value = 0.0f;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool is_finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::unexpected<MapDescriptionError> fail(usize line, std::string message) {
  return std::unexpected(MapDescriptionError{line, std::move(message)});
}

// Parses one shape statement: `words[0]` is the kind, `words[1]` the name.
std::expected<MapShape, MapDescriptionError> parse_shape(ShapeKind kind, std::span<const std::string_view> words,
                                                        usize line) {
  if (words.size() < 2) return fail(line, fmt::format("missing name after '{}'", words[0]));
  MapShape shape;
  shape.kind = kind;
  shape.name = std::string(words[1]);
  shape.line = line;
  bool seen_size = false, seen_at = false, seen_rot = false;
  for (usize i = 2; i < words.size();) {
    const std::string_view option = words[i];
    glm::vec3* target = nullptr;
    bool* seen = nullptr;
    if (option == "size") {
      if (kind == ShapeKind::Marker) return fail(line, fmt::format("marker '{}' has no size", shown(shape.name)));
      target = &shape.size;
      seen = &seen_size;
    } else if (option == "at") {
      target = &shape.position;
      seen = &seen_at;
    } else if (option == "rot") {
      target = &shape.rotation_degrees;
      seen = &seen_rot;
    } else {
      return fail(line, fmt::format("unknown option '{}' (expected size, at or rot)", shown(option)));
    }
    if (*seen) return fail(line, fmt::format("'{}' given twice", option));
    *seen = true;
    if (i + 4 > words.size()) return fail(line, fmt::format("'{}' needs three numbers", option));
    for (int axis = 0; axis < 3; ++axis) {
      const std::string_view word = words[i + 1 + axis];
      const std::optional<f32> value = parse_number(word);
      if (!value) return fail(line, fmt::format("'{}' is not a finite number", shown(word)));
      (*target)[axis] = *value;
    }
    i += 4;
  }
  return shape;
}

}  // namespace map_description_detail

using namespace map_description_detail;

std::string_view shape_kind_name(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::Box:
      return "box";
    case ShapeKind::Ramp:
      return "ramp";
    case ShapeKind::Marker:
      return "marker";
  }
  return "box";
}

glm::quat MapShape::rotation() const {
  const glm::vec3 r = glm::radians(rotation_degrees);
  const glm::quat x = glm::angleAxis(r.x, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::quat y = glm::angleAxis(r.y, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::quat z = glm::angleAxis(r.z, glm::vec3(0.0f, 0.0f, 1.0f));
  return glm::normalize(z * y * x);
}

std::string MapDescriptionError::to_string() const {
  return line == 0 ? message : fmt::format("line {}: {}", line, message);
}

bool is_valid_shape_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::expected<MapDescription, MapDescriptionError> parse_map_description(std::string_view text) {
  if (text.size() > kMaxDescriptionBytes)
    return fail(0, fmt::format("the description is {} bytes long, at most {} are read", text.size(),
                               kMaxDescriptionBytes));
  MapDescription map;
  bool seen_map = false;
  usize line_number = 0;
  usize start = 0;
  while (start <= text.size()) {
    usize end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (const usize hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;

    const std::string_view keyword = words[0];
    if (keyword == "map") {
      if (seen_map) return fail(line_number, "'map' given twice");
      if (words.size() != 2) return fail(line_number, "'map' takes exactly one name");
      seen_map = true;
      map.name = std::string(words[1]);
      if (!is_valid_shape_name(map.name))
        return fail(line_number, fmt::format("invalid map name '{}': names use letters, digits, '_', '.' and '-'",
                                             shown(map.name)));
      continue;
    }
    std::optional<ShapeKind> kind;
    if (keyword == "box") kind = ShapeKind::Box;
    if (keyword == "ramp") kind = ShapeKind::Ramp;
    if (keyword == "marker") kind = ShapeKind::Marker;
    if (!kind)
      return fail(line_number,
                  fmt::format("unknown statement '{}' (expected map, box, ramp or marker)", shown(keyword)));
    if (map.shapes.size() == kMaxShapes)
      return fail(line_number, fmt::format("more than {} shapes", kMaxShapes));
    auto shape = parse_shape(*kind, words, line_number);
    if (!shape) return std::unexpected(std::move(shape).error());
    map.shapes.push_back(std::move(*shape));
  }
  if (auto valid = validate_map(map); !valid) return std::unexpected(std::move(valid).error());
  return map;
}

std::expected<void, MapDescriptionError> validate_map(const MapDescription& map) {
  if (!is_valid_shape_name(map.name))
    return fail(0, fmt::format("invalid map name '{}': names use letters, digits, '_', '.' and '-'", shown(map.name)));
  if (map.shapes.empty()) return fail(0, "the map has no shapes");
  if (map.shapes.size() > kMaxShapes)
    return fail(0, fmt::format("the map has {} shapes, at most {} are allowed", map.shapes.size(), kMaxShapes));
  std::unordered_map<std::string_view, const MapShape*> by_name;
  by_name.reserve(map.shapes.size());
  for (const MapShape& shape : map.shapes) {
    if (!is_valid_shape_name(shape.name))
      return fail(shape.line, fmt::format("invalid name '{}': names use letters, digits, '_', '.' and '-'",
                                          shown(shape.name)));
    if (!is_finite(shape.position) || !is_finite(shape.rotation_degrees) || !is_finite(shape.size))
      return fail(shape.line, fmt::format("{} '{}' has a number that is not finite", shape_kind_name(shape.kind),
                                          shape.name));
    if (shape.kind != ShapeKind::Marker && !(shape.size.x > 0.0f && shape.size.y > 0.0f && shape.size.z > 0.0f))
      return fail(shape.line, fmt::format("{} '{}' needs a positive size, got {} {} {}", shape_kind_name(shape.kind),
                                          shape.name, shape.size.x, shape.size.y, shape.size.z));
    const auto [it, fresh] = by_name.emplace(shape.name, &shape);
    if (!fresh) {
      const std::string first =
          it->second->line != 0 ? fmt::format(" (first used on line {})", it->second->line) : std::string();
      return fail(shape.line, fmt::format("duplicate name '{}'{}", shape.name, first));
    }
  }
  return {};
}

std::string format_map_description(const MapDescription& map) {
  std::string out = fmt::format("map {}\n", map.name);
  for (const MapShape& s : map.shapes) {
    out += fmt::format("{} {}", shape_kind_name(s.kind), s.name);
    if (s.kind != ShapeKind::Marker) out += fmt::format(" size {} {} {}", s.size.x, s.size.y, s.size.z);
    out += fmt::format(" at {} {} {}", s.position.x, s.position.y, s.position.z);
    if (s.rotation_degrees != glm::vec3(0.0f))
      out += fmt::format(" rot {} {} {}", s.rotation_degrees.x, s.rotation_degrees.y, s.rotation_degrees.z);
    out += '\n';
  }
  return out;
}

std::string_view default_map_text() {
  return R"(# The built-in map: a walled yard, 64 m square, floor top at y = 0.
map yard

box material_concrete_floor        size 64 1 64    at 0 -0.5 0
box material_concrete_wall_north   size 66 6 1     at 0 3 32.5
box material_concrete_wall_south   size 66 6 1     at 0 3 -32.5
box material_concrete_wall_east    size 1 6 64     at 32.5 3 0
box material_concrete_wall_west    size 1 6 64     at -32.5 3 0

# A dividing wall with a wooden door that bullets pass through.
box material_concrete_wall_mid_1   size 12 4 1     at -7 2 -12
box material_concrete_wall_mid_2   size 12 4 1     at 7 2 -12
box material_wood_door_wallbang_50 size 2 3 0.2    at 0 1.5 -12

# Cover.
box material_wood_crate_1          size 2 2 2      at 6 1 4
box material_wood_crate_2          size 2 2 2      at 8.5 1 4   rot 0 30 0
box material_wood_crate_3          size 2 2 2      at 6 3 4
box material_metal_container_1     size 6 3 2.5    at 15 1.5 -10

# A ramp up to a platform 2 m high.
ramp material_concrete_ramp_1      size 8 2 4      at -8 1 10
box material_concrete_platform     size 6 2 4      at -1 1 10

# Bomb sites: the zones are sensors, the markers show where to plant.
box bomb_zone_red_A                size 8 3 8      at 22 1.5 22
box bomb_marker_A                  size 1 0.05 1   at 22 0.025 22
box bomb_zone_blue_B               size 8 3 8      at -22 1.5 -22
box bomb_marker_B                  size 1 0.05 1   at -22 0.025 -22

# Callout areas, hidden in game.
box area_Long_A                    size 10 4 30    at 22 2 0
box area_Mid                       size 20 4 20    at 0 2 0

# Spawns: red at the south end facing north (+Z), blue at the north end facing south.
marker spawn_red_1                 at -3 0 -28
marker spawn_red_2                 at 0 0 -28
marker spawn_red_3                 at 3 0 -28
marker spawn_blue_1                at -3 0 28      rot 0 180 0
marker spawn_blue_2                at 0 0 28       rot 0 180 0
marker spawn_blue_3                at 3 0 28       rot 0 180 0
)";
}

MapDescription default_map() {
  auto map = parse_map_description(default_map_text());
  if (!map) torvu::panic(fmt::format("the built-in map is invalid: {}", map.error().to_string()));
  return std::move(*map);
}

MapDescription make_block_map(usize blocks, u32 seed) {
  // A 32-bit linear congruential generator: the same seed gives the same map everywhere.
  u32 state = seed;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  auto uniform = [&](f32 low, f32 high) { return low + (high - low) * static_cast<f32>(next() % 10001) / 10000.0f; };

  constexpr f32 kCell = 8.0f;
  usize side = 1;
  while (side * side < blocks) ++side;
  const f32 extent = static_cast<f32>(side) * kCell + 16.0f;

  MapDescription map;
  map.name = "blocks";
  map.shapes.reserve(blocks + 7);
  map.shapes.push_back(MapShape{ShapeKind::Box, "material_concrete_floor", {extent, 1.0f, extent},
                                {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0});
  const f32 origin = -static_cast<f32>(side) * kCell / 2.0f;
  for (usize i = 0; i < blocks; ++i) {
    const bool ramp = next() % 4 == 0;
    const glm::vec3 size{uniform(1.0f, 4.0f), uniform(0.5f, 3.0f), uniform(1.0f, 4.0f)};
    const f32 x = origin + (static_cast<f32>(i % side) + 0.5f) * kCell + uniform(-1.5f, 1.5f);
    const f32 z = origin + (static_cast<f32>(i / side) + 0.5f) * kCell + uniform(-1.5f, 1.5f);
    const f32 yaw = static_cast<f32>(next() % 24) * 15.0f;
    map.shapes.push_back(MapShape{ramp ? ShapeKind::Ramp : ShapeKind::Box,
                                  fmt::format("material_concrete_{}_{}", ramp ? "ramp" : "block", i), size,
                                  {x, size.y / 2.0f, z}, {0.0f, yaw, 0.0f}, 0});
  }
  const f32 edge = extent / 2.0f - 4.0f;
  for (int k = 0; k < 3; ++k) {
    const f32 x = static_cast<f32>(k - 1) * 3.0f;
    map.shapes.push_back(MapShape{ShapeKind::Marker, fmt::format("spawn_red_{}", k + 1), {1.0f, 1.0f, 1.0f},
                                  {x, 0.0f, -edge}, {0.0f, 0.0f, 0.0f}, 0});
    map.shapes.push_back(MapShape{ShapeKind::Marker, fmt::format("spawn_blue_{}", k + 1), {1.0f, 1.0f, 1.0f},
                                  {x, 0.0f, edge}, {0.0f, 180.0f, 0.0f}, 0});
  }
  return map;
}

}  // namespace varlen::tools
