/*
 * Reads the meaning that map shape names carry and checks a whole map against the naming and
 * placement rules. Small parsers pull surface tags, wallbang softness, ambience and probe settings
 * out of a name, and mesh_role sorts a mesh by the first matching word. check_map_rules runs over
 * the shapes, collects problems instead of stopping at the first, and tests the map-wide counts at
 * the end. Several functions return views into the name they were given, so that name must outlive
 * the result.
 */
#include "varlen-tools/det_math.hpp"
#include "varlen-tools/map_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include <glm/geometric.hpp>

namespace varlen::tools {

namespace map_rules_detail {

// Changes ASCII letters only, so the length and every character position stay the same as in the
// input.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

bool is_digits(std::string_view text) {
  // An empty run is not a number, so strip_copy_suffix leaves a name ending in a bare dot alone.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

constexpr std::string_view kEasings[] = {"soft", "medium", "hard", "instant", "default"};

bool is_easing(std::string_view word) {
  for (std::string_view e : kEasings)
    if (e == word) return true;
  return false;
}

// Keeps empty pieces: "a__b" gives "a", "" and "b", and an empty text gives one empty piece. The
// pieces point into `text`.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  usize start = 0;
  while (true) {
    const usize at = text.find(separator, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// An ambience marker's error, or its easing.
std::expected<std::string_view, std::string> parse_ambience(std::string_view name) {
  const std::string_view stripped = strip_copy_suffix(name);
  const usize at = stripped.find("ambience_");
  if (at == std::string_view::npos) return std::unexpected(fmt::format("missing 'ambience_' tag in '{}'", stripped));
  const std::vector<std::string_view> tokens = split(stripped.substr(at + 9), '_');
  // The stem may itself hold underscores, hence three or more: "ambience_-12_soft_wind_loop.003"
  // splits into "-12", "soft", "wind" and "loop".
  if (tokens.size() < 3)
    return std::unexpected(fmt::format("expected 3+ tokens after 'ambience_' (<db>_<easing>_<stem>), got {}",
                                       tokens.size()));
  std::string_view db_text = tokens[0];
  // std::from_chars accepts a leading minus but not a plus, so one plus is removed by hand.
  if (!db_text.empty() && db_text.front() == '+') db_text.remove_prefix(1);
  int db = 0;
  // Without this test "+-5" would lose its plus and then parse as -5.
  const bool plus_then_sign = db_text.size() != tokens[0].size() && !db_text.empty() && db_text.front() == '-';
  const auto [end, ec] = std::from_chars(db_text.data(), db_text.data() + db_text.size(), db);
  // The error code catches text that is no number and values too large for int; the end pointer
  // catches trailing characters, as in "5x".
  if (db_text.empty() || plus_then_sign || ec != std::errc() || end != db_text.data() + db_text.size())
    return std::unexpected(fmt::format("db field '{}' is not a signed integer", tokens[0]));
  if (db < -80 || db > 0) return std::unexpected(fmt::format("db {} out of range [-80, 0]", db));
  if (!is_easing(tokens[1]))
    return std::unexpected(
        fmt::format("unknown easing '{}' (expected: soft | medium | hard | instant | default)", tokens[1]));
  // With exactly three tokens the stem is the last one alone, so "ambience_0_soft_" is refused
  // here.
  if (tokens.size() == 3 && tokens[2].empty()) return std::unexpected(fmt::format("empty stem in '{}'", stripped));
  return tokens[1];
}

// A probe marker's error, or its easing.
std::expected<std::string_view, std::string> parse_hdri(std::string_view name) {
  const std::string_view stripped = strip_copy_suffix(name);
  const usize at = stripped.find("hdri_");
  if (at == std::string_view::npos) return std::unexpected(fmt::format("missing 'hdri_' tag in '{}'", stripped));
  const std::string_view token = stripped.substr(at + 5);
  if (token.empty()) return std::unexpected(fmt::format("empty easing token in '{}'", stripped));
  if (contains(token, "_"))
    return std::unexpected(fmt::format(
        "unexpected extra tokens after easing in '{}' (format is hdri_<easing> with optional .NNN)", stripped));
  if (!is_easing(token)) return std::unexpected(fmt::format("unknown easing '{}' in '{}'", token, stripped));
  return token;
}

// The comparison is exact: 0, 90 and -270 pass, 89.99 does not.
bool is_axis_aligned(const glm::vec3& degrees) {
  for (int i = 0; i < 3; ++i)
    if (std::fmod(std::abs(degrees[i]), 90.0f) != 0.0f) return false;
  return true;
}

}  // namespace map_rules_detail

using namespace map_rules_detail;

// Removes one numeric suffix at most: "wall.001.002" becomes "wall.001", and "crate.v2" stays
// whole.
std::string_view strip_copy_suffix(std::string_view name) {
  const usize dot = name.rfind('.');
  if (dot != std::string_view::npos && is_digits(name.substr(dot + 1))) return name.substr(0, dot);
  return name;
}

std::optional<std::string_view> surface_tag(std::string_view name) {
  const std::string low = lower(name);
  if (!low.starts_with("material_")) return std::nullopt;
  std::string_view rest = std::string_view(low).substr(9);
  // When the separator is absent, find returns npos and substr keeps everything.
  // "Material_Metal_wall.003" is compared as "metal".
  rest = rest.substr(0, rest.find('_'));
  rest = rest.substr(0, rest.find('.'));
  // Returns the entry of kSurfaceTags, not `rest`, which points into the local string and would
  // dangle after the return.
  for (std::string_view tag : kSurfaceTags)
    if (tag == rest) return tag;
  return std::nullopt;
}

Softness wallbang_softness(std::string_view name) {
  const std::string low = lower(strip_copy_suffix(name));
  const usize at = low.find("wallbang_");
  // A name without the tag is no error and takes the default result.
  if (at == std::string::npos) return {};
  std::string_view token = std::string_view(low).substr(at + 9);
  token = token.substr(0, token.find('_'));
  if (token.empty()) return {std::nullopt, "empty softness token after 'wallbang_'"};
  std::string_view digits = token;
  if (digits.front() == '+') digits.remove_prefix(1);
  // Digits are checked first, so a minus sign or stray letters end here, and the conversion below
  // can fail only by overflow.
  if (!is_digits(digits)) return {std::nullopt, fmt::format("could not parse '{}' as integer softness 1-9999", token)};
  u32 value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The limit decides which message appears: 70000 could not be parsed, while 12000 is out of
  // range. "wallbang_+250_wood" yields 250.
  if (ec != std::errc() || value > 65535)
    return {std::nullopt, fmt::format("could not parse '{}' as integer softness 1-9999", token)};
  if (value < 1 || value > 9999) return {std::nullopt, fmt::format("softness {} out of range [1, 9999]", value)};
  return {static_cast<u16>(value), {}};
}

// The order of the tests matters, as names may hold several of these words and the first match
// wins. A name with both "area_" and "spawn" is an Area, and "no_col" counts only when no earlier
// word matched.
MeshRole mesh_role(std::string_view name) {
  const std::string low = lower(name);
  if (contains(low, "kill_zone") || contains(low, "killzone")) return MeshRole::KillZone;
  if (contains(low, "glass_window_breakable") && !contains(low, "shadow_blocker_")) return MeshRole::Glass;
  if (contains(low, "bomb_zone_red")) return MeshRole::BombZoneRed;
  if (contains(low, "bomb_zone_blue")) return MeshRole::BombZoneBlue;
  if (contains(low, "bomb_marker")) return MeshRole::BombMarker;
  if (contains(low, "invisible_col")) return MeshRole::InvisibleCollision;
  if (contains(low, "sky_dome")) return MeshRole::SkyDome;
  if (contains(low, "area_")) return MeshRole::Area;
  if (contains(low, "shadow_blocker_") || contains(low, "ambience_") || contains(low, "hdri_") ||
      contains(low, "spawn"))
    return MeshRole::NoCollisionMarker;
  if (contains(low, "no_col")) return contains(low, "shader_") ? MeshRole::CustomShaderVisual : MeshRole::VisualOnly;
  return MeshRole::Collision;
}

bool is_spawn_name(std::string_view name) {
  const std::string low = lower(name);
  return contains(low, "spawn") && !contains(low, "area_");
}

f32 spawn_yaw(const MapShape& shape) {
  const glm::vec3 forward = shape.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  // The angle is measured from +z towards +x: a forward of (0, 0, 1) gives 0 and (1, 0, 0) gives
  // pi / 2.
  return det::atan2f(forward.x, forward.z);
}

std::vector<MapRuleProblem> check_map_rules(const MapDescription& map) {
  std::vector<MapRuleProblem> problems;
  // A null shape marks a problem of the whole map, reported with an empty name.
  auto problem = [&](const MapShape* shape, std::string message) {
    problems.push_back({shape ? shape->name : std::string(), std::move(message)});
  };
  usize red = 0, blue = 0, hdri_defaults = 0, ambience_defaults = 0, suns = 0;
  // Found in a pass of its own, because the area check below needs to know about markers that come
  // later. With no marker it stays 0, and no index is below that, so the check can't fire.
  usize last_spawn_marker = 0;
  for (usize i = 0; i < map.shapes.size(); ++i)
    if (is_spawn_name(map.shapes[i].name)) last_spawn_marker = i;

  for (usize i = 0; i < map.shapes.size(); ++i) {
    const MapShape& shape = map.shapes[i];
    const std::string low = lower(shape.name);
    const bool mesh = has_mesh(shape.kind);

    // Spawns: the server reads every name holding "spawn", the client leaves out "area_".
    if (contains(low, "spawn")) {
      // Red wins when a name holds both colours, so a marker is never counted twice.
      const bool is_red = contains(low, "red"), is_blue = !is_red && contains(low, "blue");
      if (shape.position.y < -50.0f || shape.position.y >= 200.0f)
        problem(&shape, fmt::format("spawn height {} is outside [-50, 200)", shape.position.y));
      if (contains(low, "area_")) {
        if (i < last_spawn_marker)
          problem(&shape, "an area named with 'spawn' is a spawn for the server: it must come after every spawn marker");
      } else {
        if (is_red) ++red;
        if (is_blue) ++blue;
        if ((is_red || is_blue) && std::abs(spawn_yaw(shape)) < 0.01f)
          problem(&shape, "spawn yaw within 0.01 of zero: the client would replace it by its team's default");
      }
    }
    if (contains(low, "hdri_")) {
      auto easing = parse_hdri(shape.name);
      if (!easing) problem(&shape, easing.error());
      else if (*easing == "default") ++hdri_defaults;
      if (shape.kind != ShapeKind::Volume) problem(&shape, "probe markers are volumes (their box is their transform)");
    }
    if (contains(low, "ambience_")) {
      auto easing = parse_ambience(shape.name);
      if (!easing) problem(&shape, easing.error());
      else if (*easing == "default") ++ambience_defaults;
      if (!mesh) problem(&shape, "ambience markers need a mesh for their bounding box");
    }
    if (shape.kind == ShapeKind::Light && shape.light->type == LightType::Directional) ++suns;
    if ((contains(low, "shader_no_shadow_") || contains(low, "shader_dynamic_") || contains(low, "shader_bake_")) &&
        !mesh)
      problem(&shape, "a shader_ prefix is only allowed on meshes");
    // The rules above cover all kinds of shape; those below concern meshes alone.
    if (!mesh) continue;

    const MeshRole role = mesh_role(shape.name);
    if (role == MeshRole::Area) {
      const std::string_view stripped = strip_copy_suffix(shape.name);
      const std::string stripped_low = lower(stripped);
      // True when "area_" ends the name once the copy suffix is gone: "area_.001" becomes "area_",
      // with size 5 and position 0 + 5.
      if (stripped.size() == stripped_low.find("area_") + 5) problem(&shape, "callout area with nothing after 'area_'");
    }
    // Softness is checked on plain collision meshes only; on other roles a wallbang tag is not
    // looked at.
    if (role == MeshRole::Collision) {
      const Softness softness = wallbang_softness(shape.name);
      if (!softness.error.empty()) problem(&shape, softness.error);
    }
    if (role == MeshRole::Glass) {
      if (shape.kind != ShapeKind::Box || !is_axis_aligned(shape.rotation_degrees)) {
        problem(&shape, "glass panes are axis-aligned boxes");
      } else {
        // Quarter turns only swap the axes and change signs, so the absolute value gives the box's
        // extents in the map.
        glm::vec3 extent = glm::abs(shape.rotation() * shape.size);
        f32 thickness = std::min({extent.x, extent.y, extent.z});
        f32 longest = std::max({extent.x, extent.y, extent.z}) * 0.5f;
        // `longest` is already halved, so the thickness must stay under a quarter of the longest
        // side. A 4 x 3 x 0.1 pane passes (0.1 against 1.0), while 4 x 3 x 1 is reported.
        if (thickness >= 0.5f * longest) problem(&shape, "glass pane is not thin enough to read as a pane");
      }
    }
  }
  if (red == 0) problem(nullptr, "no red spawn");
  if (blue == 0) problem(nullptr, "no blue spawn");
  // Zero is as wrong as two here, whereas the ambience default and the directional light may be
  // absent.
  if (hdri_defaults != 1) problem(nullptr, fmt::format("{} hdri_default markers, exactly one is needed", hdri_defaults));
  if (ambience_defaults > 1) problem(nullptr, "more than one default ambience marker");
  if (suns > 1) problem(nullptr, "more than one directional light");
  return problems;
}

}  // namespace varlen::tools
