/*
 * Turns the line-based map text into a MapDescription and back. The parser cuts comments, splits a
 * line into words and picks a statement by the first word; shapes and stairs then read their
 * options through one shared routine driven by small tables. Once all lines are read, the finished
 * map goes through a validation that also serves maps built in code. Failures travel back as an
 * error with a line number, 0 meaning the map as a whole, while a broken built-in map panics. The
 * last function generates block maps from a seed without any text.
 */
#include "varlen-tools/det_math.hpp"
#include "varlen-tools/map_description.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <unordered_map>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/panic.hpp"
#include "varlen-tools/map_library.hpp"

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

// The words are views into `line`, so the text behind it must outlive them. A carriage return
// counts as a space, which lets files with Windows line ends parse the same.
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
  // The whole word has to be a number: "1.5m" stops early and is refused. from_chars does accept
  // "inf" and "nan", hence the finite check, and it ignores the locale.
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool is_finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// NaN fails both comparisons and so counts as out of range.
bool in_unit_range(f32 v) { return v >= 0.0f && v <= 1.0f; }

std::unexpected<MapDescriptionError> fail(usize line, std::string message) {
  return std::unexpected(MapDescriptionError{line, std::move(message)});
}

constexpr std::string_view kNameRule = "names use letters, digits, '_', '.', '-' and '+'";

// The options a statement takes, and the numbers each one reads.
struct OptionSpec {
  std::string_view name;
  // Doubles as the index into the wording table in parse_options, which ends at three; an option
  // with more numbers needs a new entry there.
  usize count;
};

// Markers take this table, so a marker with a colour is refused as an unknown option instead of
// being silently ignored.
constexpr OptionSpec kPlacement[] = {{"at", 3}, {"rot", 3}};
constexpr OptionSpec kSized[] = {{"size", 3}, {"at", 3}, {"rot", 3}};
constexpr OptionSpec kMeshOptions[] = {{"size", 3},  {"at", 3},    {"rot", 3},   {"color", 3},
                                       {"alpha", 1}, {"metal", 1}, {"rough", 1}};
constexpr OptionSpec kLightOptions[] = {{"at", 3},    {"rot", 3},  {"color", 3},    {"intensity", 1},
                                        {"range", 1}, {"cone", 2}, {"sun_angle", 1}};
constexpr OptionSpec kStairsOptions[] = {{"steps", 1}, {"rise", 1},  {"run", 1},   {"width", 1},
                                         {"at", 3},    {"rot", 3},   {"color", 3}, {"alpha", 1},
                                         {"metal", 1}, {"rough", 1}};

std::string option_list(std::span<const OptionSpec> specs) {
  std::string out;
  for (usize i = 0; i < specs.size(); ++i) {
    // The last name is joined with "or": three options read "size, at or rot".
    if (i > 0) out += i + 1 == specs.size() ? " or " : ", ";
    out += specs[i].name;
  }
  return out;
}

// The options of one statement, read from `words` (after the kind and the name), each once.
using OptionValues = std::unordered_map<std::string_view, std::vector<f32>>;

// Reads option names and their numbers from left to right and checks them against `specs`. On
// success each list holds exactly as many numbers as its spec asks for, so the take functions
// index without checking. The keys are views into the words, so the result must not outlive the
// map text.
std::expected<OptionValues, MapDescriptionError> parse_options(std::span<const std::string_view> words,
                                                               std::span<const OptionSpec> specs,
                                                               std::string_view kind, std::string_view name,
                                                               usize line) {
  OptionValues values;
  for (usize i = 0; i < words.size();) {
    const std::string_view option = words[i];
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& s : specs)
      if (s.name == option) spec = &s;
    if (spec == nullptr) {
      // A size on a marker or light gets its own message, which says more than a list of the
      // allowed options.
      if (option == "size" && (kind == "marker" || kind == "light"))
        return fail(line, fmt::format("{} '{}' has no size", kind, shown(name)));
      return fail(line, fmt::format("unknown option '{}' (expected {})", shown(option), option_list(specs)));
    }
    if (values.contains(option)) return fail(line, fmt::format("'{}' given twice", option));
    // This only makes sure that enough words are left. In "at 1 2 alpha 0.5" there are, and the
    // error comes from "alpha" not being a number.
    if (i + 1 + spec->count > words.size()) {
      static constexpr std::string_view kCounts[] = {"", "a number", "two numbers", "three numbers"};
      return fail(line, fmt::format("'{}' needs {}", option, kCounts[spec->count]));
    }
    std::vector<f32>& out = values[option];
    for (usize k = 0; k < spec->count; ++k) {
      const std::string_view word = words[i + 1 + k];
      const std::optional<f32> value = parse_number(word);
      if (!value) return fail(line, fmt::format("'{}' is not a finite number", shown(word)));
      out.push_back(*value);
    }
    // Steps over the option and its numbers: in "at 1 2 3 alpha 0.5" the index goes from 0 to 4 to
    // 6.
    i += 1 + spec->count;
  }
  return values;
}

// An option that was not given leaves `target` alone, so the default of the shape or light stays
// in force.
void take_vec3(const OptionValues& values, std::string_view name, glm::vec3& target) {
  if (auto it = values.find(name); it != values.end()) target = {it->second[0], it->second[1], it->second[2]};
}

void take_number(const OptionValues& values, std::string_view name, f32& target) {
  if (auto it = values.find(name); it != values.end()) target = it->second[0];
}

void take_look(const OptionValues& values, MapShape& shape) {
  // Colour, metal and rough are optional in the shape, so "not given" stays distinct from any
  // value; alpha simply keeps its default.
  if (auto it = values.find("color"); it != values.end())
    shape.color = glm::vec3(it->second[0], it->second[1], it->second[2]);
  take_number(values, "alpha", shape.alpha);
  if (auto it = values.find("metal"); it != values.end()) shape.metallic = it->second[0];
  if (auto it = values.find("rough"); it != values.end()) shape.roughness = it->second[0];
}

std::optional<ShapeKind> kind_of(std::string_view keyword) {
  // Compares against shape_kind_name, so reading and writing share one spelling. A new kind has to
  // be added to this list too, or its keyword stays unknown.
  for (ShapeKind kind : {ShapeKind::Box, ShapeKind::Ramp, ShapeKind::Marker, ShapeKind::Volume, ShapeKind::Cylinder,
                         ShapeKind::Sphere, ShapeKind::Dome, ShapeKind::Light})
    if (shape_kind_name(kind) == keyword) return kind;
  return std::nullopt;
}

std::optional<LightType> light_type_of(std::string_view word) {
  for (LightType type : {LightType::Directional, LightType::Point, LightType::Spot})
    if (light_type_name(type) == word) return type;
  return std::nullopt;
}

// One shape statement: `words[0]` is the kind.
std::expected<MapShape, MapDescriptionError> parse_shape(ShapeKind kind, std::span<const std::string_view> words,
                                                        usize line) {
  MapShape shape;
  shape.kind = kind;
  shape.line = line;
  // Options start after the kind and the name; a light has its type in between, which moves them
  // one word further. The name is taken as it is and checked later by validate_map.
  usize first_option = 2;
  if (kind == ShapeKind::Light) {
    if (words.size() < 2) return fail(line, "missing light type after 'light' (expected directional, point or spot)");
    const std::optional<LightType> type = light_type_of(words[1]);
    if (!type)
      return fail(line, fmt::format("unknown light type '{}' (expected directional, point or spot)", shown(words[1])));
    if (words.size() < 3) return fail(line, fmt::format("missing name after 'light {}'", words[1]));
    shape.light = MapLight{};
    shape.light->type = *type;
    shape.name = std::string(words[2]);
    first_option = 3;
  } else {
    if (words.size() < 2) return fail(line, fmt::format("missing name after '{}'", words[0]));
    shape.name = std::string(words[1]);
  }
  // The table decides which options are legal for the kind, so the reads below can look for all of
  // them and find just those allowed.
  const std::span<const OptionSpec> specs = kind == ShapeKind::Marker  ? std::span<const OptionSpec>(kPlacement)
                                            : kind == ShapeKind::Volume ? std::span<const OptionSpec>(kSized)
                                            : kind == ShapeKind::Light  ? std::span<const OptionSpec>(kLightOptions)
                                                                        : std::span<const OptionSpec>(kMeshOptions);
  auto values = parse_options(words.subspan(first_option), specs, shape_kind_name(kind), shape.name, line);
  if (!values) return std::unexpected(std::move(values).error());
  take_vec3(*values, "size", shape.size);
  take_vec3(*values, "at", shape.position);
  take_vec3(*values, "rot", shape.rotation_degrees);
  if (kind == ShapeKind::Light) {
    MapLight& light = *shape.light;
    take_vec3(*values, "color", light.color);
    take_number(*values, "intensity", light.intensity);
    if (auto it = values->find("range"); it != values->end()) light.range = it->second[0];
    // Cone angles are in radians, unlike `rot`, which is in degrees.
    if (auto it = values->find("cone"); it != values->end()) {
      light.inner_cone = it->second[0];
      light.outer_cone = it->second[1];
    }
    if (auto it = values->find("sun_angle"); it != values->end()) light.sun_angle = it->second[0];
  } else {
    // Markers and volumes pass through here as well, but their tables hold no look options, so
    // nothing changes for them.
    take_look(*values, shape);
  }
  return shape;
}

// `stairs <name> steps N rise R run D width W ...`: N boxes, step k (from 1) reaching k × R.
std::expected<std::vector<MapShape>, MapDescriptionError> parse_stairs(std::span<const std::string_view> words,
                                                                      usize line) {
  if (words.size() < 2) return fail(line, "missing name after 'stairs'");
  const std::string_view name = words[1];
  auto values = parse_options(words.subspan(2), kStairsOptions, "stairs", name, line);
  if (!values) return std::unexpected(std::move(values).error());
  // These four have no default. Checking them here also makes the lookups below find existing
  // entries instead of inserting empty lists.
  for (std::string_view required : {"steps", "rise", "run", "width"})
    if (!values->contains(required)) return fail(line, fmt::format("stairs '{}' needs '{}'", shown(name), required));
  const f32 steps = (*values)["steps"][0];
  // The range is checked before the conversion to an integer, and the floor comparison refuses
  // fractions such as 2.5.
  if (!(steps >= 1.0f && steps <= static_cast<f32>(kMaxStairSteps) && std::floor(steps) == steps))
    return fail(line, fmt::format("stairs '{}' needs 1 to {} whole steps", shown(name), kMaxStairSteps));
  const f32 rise = (*values)["rise"][0], run = (*values)["run"][0], width = (*values)["width"][0];
  if (!(rise > 0.0f && run > 0.0f && width > 0.0f))
    return fail(line, fmt::format("stairs '{}' needs a positive rise, run and width", shown(name)));

  MapShape base;
  base.line = line;
  take_vec3(*values, "at", base.position);
  take_vec3(*values, "rot", base.rotation_degrees);
  take_look(*values, base);
  // Turning each step's offset by the base rotation makes the stairs rotate as one piece around
  // their `at` point, with each box keeping the same rotation.
  const glm::quat turn = base.rotation();
  std::vector<MapShape> out;
  const u32 count = static_cast<u32>(steps);
  for (u32 k = 1; k <= count; ++k) {
    MapShape step = base;
    step.kind = ShapeKind::Box;
    // Steps are named from 1, as in "name_1". A clash with another shape, or a name made too long
    // by the suffix, is found in validate_map.
    step.name = fmt::format("{}_{}", name, k);
    const f32 height = rise * static_cast<f32>(k);
    step.size = {run, height, width};
    // The offset is to the box's centre. With rise 0.2 and run 0.3, step 2 is 0.4 high and centred
    // at x = 0.45, y = 0.2, so it covers x from 0.3 to 0.6 and stands on the same ground as step
    // 1.
    const glm::vec3 local{(static_cast<f32>(k) - 0.5f) * run, height * 0.5f, 0.0f};
    step.position = base.position + turn * local;
    out.push_back(std::move(step));
  }
  return out;
}

// Begins with a space so that pieces can be appended to a line. fmt writes the shortest digits
// that read back as the same float, so no precision is lost.
std::string format_vec3(std::string_view option, const glm::vec3& v) {
  return fmt::format(" {} {} {} {}", option, v.x, v.y, v.z);
}

}  // namespace map_description_detail

using namespace map_description_detail;

// The names are the keywords of the text format, used by parser, writer and messages alike;
// changing one changes which maps can be read.
std::string_view shape_kind_name(ShapeKind kind) {
  switch (kind) {
    case ShapeKind::Box:
      return "box";
    case ShapeKind::Ramp:
      return "ramp";
    case ShapeKind::Marker:
      return "marker";
    case ShapeKind::Volume:
      return "volume";
    case ShapeKind::Cylinder:
      return "cylinder";
    case ShapeKind::Sphere:
      return "sphere";
    case ShapeKind::Dome:
      return "dome";
    case ShapeKind::Light:
      return "light";
  }
  return "box";
}

// Decides whether a shape needs a positive size. Volumes count as meshes here, although the writer
// gives them no look options.
bool has_mesh(ShapeKind kind) { return kind != ShapeKind::Marker && kind != ShapeKind::Light; }

std::string_view light_type_name(LightType type) {
  switch (type) {
    case LightType::Directional:
      return "directional";
    case LightType::Point:
      return "point";
    case LightType::Spot:
      return "spot";
  }
  return "point";
}

glm::quat MapShape::rotation() const {
  const glm::vec3 r = glm::radians(rotation_degrees);
  const glm::quat x = det::axis_angle(glm::vec3(1.0f, 0.0f, 0.0f), r.x);
  const glm::quat y = det::axis_angle(glm::vec3(0.0f, 1.0f, 0.0f), r.y);
  const glm::quat z = det::axis_angle(glm::vec3(0.0f, 0.0f, 1.0f), r.z);
  // The product applies x first, then y, then z, each about the fixed axes. Another order would
  // turn shapes with more than one angle differently.
  return glm::normalize(z * y * x);
}

std::string MapDescriptionError::to_string() const {
  return line == 0 ? message : fmt::format("line {}: {}", line, message);
}

// A valid name is a single word without '#', so a name written by format_map_description reads
// back whole. The explicit ASCII ranges keep the result independent of the locale.
bool is_valid_shape_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '.' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return true;
}

// The first error ends the parse, and no partial map is returned. The `map` statement may stand on
// any line; if it is missing, the name stays empty and validate_map refuses it.
std::expected<MapDescription, MapDescriptionError> parse_map_description(std::string_view text) {
  if (text.size() > kMaxDescriptionBytes)
    return fail(0, fmt::format("the description is {} bytes long, at most {} are read", text.size(),
                               kMaxDescriptionBytes));
  MapDescription map;
  bool seen_map = false;
  usize line_number = 0;
  usize start = 0;
  // The comparison includes the end of the text, so a last line without a newline is read too.
  // Text that ends in a newline gives one more empty line, which is skipped.
  while (start <= text.size()) {
    usize end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    // A comment may follow a statement on the same line; cutting it before the split keeps its
    // words from being read as options.
    if (const usize hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;

    const std::string_view keyword = words[0];
    if (keyword == "map") {
      if (seen_map) return fail(line_number, "'map' given twice");
      if (words.size() < 2 || words.size() > 3) return fail(line_number, "'map' takes a name and optionally 'baked'");
      if (words.size() == 3 && words[2] != "baked")
        return fail(line_number, fmt::format("unknown map option '{}' (expected baked)", shown(words[2])));
      seen_map = true;
      map.name = std::string(words[1]);
      map.baked = words.size() == 3;
      // validate_map repeats this test, but here the line number is still known.
      if (!is_valid_shape_name(map.name))
        return fail(line_number, fmt::format("invalid map name '{}': {}", shown(map.name), kNameRule));
      continue;
    }
    if (keyword == "stairs") {
      auto steps = parse_stairs(words, line_number);
      if (!steps) return std::unexpected(std::move(steps).error());
      // One stairs statement adds many shapes, so the limit is tested for the whole group before
      // any of them is appended.
      if (map.shapes.size() + steps->size() > kMaxShapes)
        return fail(line_number, fmt::format("more than {} shapes", kMaxShapes));
      for (MapShape& step : *steps) map.shapes.push_back(std::move(step));
      continue;
    }
    const std::optional<ShapeKind> kind = kind_of(keyword);
    if (!kind)
      return fail(line_number, fmt::format("unknown statement '{}' (expected map, box, ramp, cylinder, sphere, dome, "
                                           "volume, marker, light or stairs)",
                                           shown(keyword)));
    if (map.shapes.size() == kMaxShapes) return fail(line_number, fmt::format("more than {} shapes", kMaxShapes));
    auto shape = parse_shape(*kind, words, line_number);
    if (!shape) return std::unexpected(std::move(shape).error());
    map.shapes.push_back(std::move(*shape));
  }
  // Names, ranges and duplicates are checked on the finished map, so shapes that came from stairs
  // get the same checks as those written out.
  if (auto valid = validate_map(map); !valid) return std::unexpected(std::move(valid).error());
  return map;
}

std::expected<void, MapDescriptionError> validate_map(const MapDescription& map) {
  if (!is_valid_shape_name(map.name))
    return fail(0, fmt::format("invalid map name '{}': {}", shown(map.name), kNameRule));
  if (map.shapes.empty()) return fail(0, "the map has no shapes");
  if (map.shapes.size() > kMaxShapes)
    return fail(0, fmt::format("the map has {} shapes, at most {} are allowed", map.shapes.size(), kMaxShapes));
  // The keys are views of the names inside `map`, which stays unchanged while this table lives.
  std::unordered_map<std::string_view, const MapShape*> by_name;
  by_name.reserve(map.shapes.size());
  for (const MapShape& shape : map.shapes) {
    const std::string_view kind = shape_kind_name(shape.kind);
    if (!is_valid_shape_name(shape.name))
      return fail(shape.line, fmt::format("invalid name '{}': {}", shown(shape.name), kNameRule));
    if (!is_finite(shape.position) || !is_finite(shape.rotation_degrees) || !is_finite(shape.size) ||
        (shape.color && !is_finite(*shape.color)) || !std::isfinite(shape.alpha) ||
        !std::isfinite(shape.metallic.value_or(0.0f)) || !std::isfinite(shape.roughness.value_or(0.0f)))
      return fail(shape.line, fmt::format("{} '{}' has a number that is not finite", kind, shape.name));
    // Sizes of markers and lights are not tested for sign, as they have no mesh. The negated form
    // also refuses NaN.
    if (has_mesh(shape.kind) && !(shape.size.x > 0.0f && shape.size.y > 0.0f && shape.size.z > 0.0f))
      return fail(shape.line, fmt::format("{} '{}' needs a positive size, got {} {} {}", kind, shape.name,
                                          shape.size.x, shape.size.y, shape.size.z));
    // An unset colour passes, and an unset metal or rough is tested as 0, which is within range.
    const bool color_ok = !shape.color || (in_unit_range(shape.color->x) && in_unit_range(shape.color->y) &&
                                           in_unit_range(shape.color->z));
    if (!color_ok || !in_unit_range(shape.alpha) || !in_unit_range(shape.metallic.value_or(0.0f)) ||
        !in_unit_range(shape.roughness.value_or(0.0f)))
      return fail(shape.line, fmt::format("{} '{}' needs color, alpha, metal and rough within 0 to 1", kind,
                                          shape.name));
    // Kind and light settings must agree both ways: a light needs them, and another kind must not
    // have them.
    if ((shape.kind == ShapeKind::Light) != shape.light.has_value())
      return fail(shape.line, fmt::format("{} '{}' {} light settings", kind, shape.name,
                                          shape.light ? "cannot carry" : "needs"));
    if (shape.light) {
      const MapLight& light = *shape.light;
      if (!is_finite(light.color) || !std::isfinite(light.intensity) || light.intensity < 0.0f ||
          !in_unit_range(light.color.x) || !in_unit_range(light.color.y) || !in_unit_range(light.color.z))
        return fail(shape.line, fmt::format("light '{}' needs a color within 0 to 1 and a finite intensity of at "
                                            "least 0",
                                            shape.name));
      if (light.range && !(*light.range > 0.0f && std::isfinite(*light.range)))
        return fail(shape.line, fmt::format("light '{}' needs a positive range", shape.name));
      // Applies to point and directional lights as well, so their stored cone values must be in
      // order too. Equal angles are refused because inner has to be smaller than outer.
      if (!(light.inner_cone >= 0.0f && light.inner_cone < light.outer_cone && light.outer_cone <= 1.5707964f))
        return fail(shape.line, fmt::format("light '{}' needs cone angles with 0 <= inner < outer <= pi/2",
                                            shape.name));
      if (light.sun_angle && !(std::isfinite(*light.sun_angle) && *light.sun_angle >= 0.0f))
        return fail(shape.line, fmt::format("light '{}' needs a finite sun_angle of at least 0", shape.name));
    }
    // emplace does not replace an existing entry, so on a duplicate the iterator leads to the
    // first shape with this name, whose line goes into the message.
    const auto [it, fresh] = by_name.emplace(shape.name, &shape);
    if (!fresh) {
      const std::string first =
          it->second->line != 0 ? fmt::format(" (first used on line {})", it->second->line) : std::string();
      return fail(shape.line, fmt::format("duplicate name '{}'{}", shape.name, first));
    }
  }
  return {};
}

// Writes one statement per shape in map order and leaves out what equals the default or was not
// set. Stairs come out as their single boxes, because the description keeps no trace of the
// statement they came from.
std::string format_map_description(const MapDescription& map) {
  std::string out = fmt::format("map {}{}\n", map.name, map.baked ? " baked" : "");
  const MapShape defaults;
  for (const MapShape& s : map.shapes) {
    if (s.light) {
      const MapLight& light = *s.light;
      out += fmt::format("light {} {}", light_type_name(light.type), s.name);
      out += format_vec3("at", s.position);
      if (s.rotation_degrees != glm::vec3(0.0f)) out += format_vec3("rot", s.rotation_degrees);
      out += format_vec3("color", light.color);
      out += fmt::format(" intensity {}", light.intensity);
      if (light.range) out += fmt::format(" range {}", *light.range);
      // Other light types lose their cone values here.
      if (light.type == LightType::Spot) out += fmt::format(" cone {} {}", light.inner_cone, light.outer_cone);
      if (light.sun_angle) out += fmt::format(" sun_angle {}", *light.sun_angle);
      out += '\n';
      continue;
    }
    out += fmt::format("{} {}", shape_kind_name(s.kind), s.name);
    // A marker line must not carry a size, since the parser refuses that option for markers.
    if (s.kind != ShapeKind::Marker) out += format_vec3("size", s.size);
    out += format_vec3("at", s.position);
    if (s.rotation_degrees != glm::vec3(0.0f)) out += format_vec3("rot", s.rotation_degrees);
    // Volumes are left out for the same reason: the parser takes just size and placement for them.
    if (has_mesh(s.kind) && s.kind != ShapeKind::Volume) {
      if (s.color) out += format_vec3("color", *s.color);
      if (s.alpha != defaults.alpha) out += fmt::format(" alpha {}", s.alpha);
      if (s.metallic) out += fmt::format(" metal {}", *s.metallic);
      if (s.roughness) out += fmt::format(" rough {}", *s.roughness);
    }
    out += '\n';
  }
  return out;
}

// Returns a view of the shipped text, not a copy. A missing built-in map is a broken build rather
// than bad input, hence the panic in place of an error.
std::string_view default_map_text() {
  const ShippedMap* yard = find_shipped_map(kDefaultMapFolder);
  if (yard == nullptr) torvu::panic(fmt::format("the built-in map '{}' is missing", kDefaultMapFolder));
  return yard->text;
}

MapDescription default_map() {
  auto map = parse_map_description(default_map_text());
  if (!map) torvu::panic(fmt::format("the built-in map is invalid: {}", map.error().to_string()));
  return std::move(*map);
}

// Lays blocks and ramps on a square grid over a floor, with spawn markers along two opposite
// edges. The random draws happen in a fixed order, so adding, removing or moving one changes all
// blocks after it for the same seed.
MapDescription make_block_map(usize blocks, u32 seed) {
  // A 32-bit linear congruential generator: the same seed gives the same map everywhere.
  u32 state = seed;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so the lowest eight are dropped;
    // callers take remainders, which depend on the low bits.
    return state >> 8;
  };
  // Takes one of 10001 evenly spaced values, with both `low` and `high` among them.
  auto uniform = [&](f32 low, f32 high) { return low + (high - low) * static_cast<f32>(next() % 10001) / 10000.0f; };
  auto shape = [](ShapeKind kind, std::string name, glm::vec3 size, glm::vec3 position, glm::vec3 rotation) {
    MapShape s;
    s.kind = kind;
    s.name = std::move(name);
    s.size = size;
    s.position = position;
    s.rotation_degrees = rotation;
    return s;
  };

  constexpr f32 kCell = 8.0f;
  // The smallest square grid that holds all blocks: ten blocks give a side of 4, and thus a floor
  // of 4 * 8 + 16 = 48. No blocks still give a side of 1.
  usize side = 1;
  while (side * side < blocks) ++side;
  const f32 extent = static_cast<f32>(side) * kCell + 16.0f;

  MapDescription map;
  map.name = "blocks";
  // Seven more than the blocks: the floor and six spawn markers.
  map.shapes.reserve(blocks + 7);
  // The floor is 1 thick and centred at -0.5, which puts its top at height 0.
  map.shapes.push_back(shape(ShapeKind::Box, "material_concrete_floor", {extent, 1.0f, extent}, {0.0f, -0.5f, 0.0f},
                             {0.0f, 0.0f, 0.0f}));
  const f32 origin = -static_cast<f32>(side) * kCell / 2.0f;
  for (usize i = 0; i < blocks; ++i) {
    const bool ramp = next() % 4 == 0;
    // The braces guarantee that the three draws run from left to right. In a call with parentheses
    // their order would be up to the compiler, and one seed could give different maps.
    const glm::vec3 size{uniform(1.0f, 4.0f), uniform(0.5f, 3.0f), uniform(1.0f, 4.0f)};
    // With a side of 4 the grid starts at -16 and the first cell is centred at -12. The column is
    // the remainder of the index, the row its quotient, and a block may sit up to 1.5 off the
    // centre.
    const f32 x = origin + (static_cast<f32>(i % side) + 0.5f) * kCell + uniform(-1.5f, 1.5f);
    const f32 z = origin + (static_cast<f32>(i / side) + 0.5f) * kCell + uniform(-1.5f, 1.5f);
    // Turns the block by a multiple of 15 degrees, from 0 to 345.
    const f32 yaw = static_cast<f32>(next() % 24) * 15.0f;
    map.shapes.push_back(shape(ramp ? ShapeKind::Ramp : ShapeKind::Box,
                               fmt::format("material_concrete_{}_{}", ramp ? "ramp" : "block", i), size,
                               {x, size.y / 2.0f, z}, {0.0f, yaw, 0.0f}));
  }
  // With a side of 4 this is 24 - 4 = 20. A block there reaches at most 12 + 1.5 + 2.83, about
  // 16.3, even when turned, so the spawn lines stay clear of blocks.
  const f32 edge = extent / 2.0f - 4.0f;
  for (int k = 0; k < 3; ++k) {
    // Three markers per side stand at x = -3, 0 and 3.
    const f32 x = static_cast<f32>(k - 1) * 3.0f;
    map.shapes.push_back(shape(ShapeKind::Marker, fmt::format("spawn_red_{}", k + 1), {1.0f, 1.0f, 1.0f},
                               {x, 0.0f, -edge}, {0.0f, 1.0f, 0.0f}));
    map.shapes.push_back(shape(ShapeKind::Marker, fmt::format("spawn_blue_{}", k + 1), {1.0f, 1.0f, 1.0f},
                               {x, 0.0f, edge}, {0.0f, 180.0f, 0.0f}));
  }
  return map;
}

}  // namespace varlen::tools
