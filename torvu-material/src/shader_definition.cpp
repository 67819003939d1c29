/*
 * Converts shader definitions between notation text, memory and visitor data.
 * ShaderDefinition::from_str reads the text into a value tree, parses that into a definition,
 * replaces the properties of built-in groups, and last searches the raw text for the lines where
 * the shader sources open. That order matters, because the last two steps work on the parsed
 * resources and passes. to_text goes the other way by building a value tree and writing it out.
 * The lookups at the end are linear searches that return pointers into the definition's own
 * vectors.
 */
#include "torvu-material/shader_definition.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/notation/reader.hpp"
#include "torvu-core/notation/traits.hpp"
#include "torvu-core/notation/writer.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

namespace shader_definition_cpp {

template <class T>
using Parsed = std::expected<T, NotationError>;

// Attaches the position of the offending value, so the error points into the text that was read.
NotationError error_at(const NotationValue& value, NotationErrorCode code, std::string message) {
  return NotationError(code, std::move(message), value.position());
}

// A record of the expected type: fields by name, each known one at most once; unknown fields
// are never asked for and so are skipped with their value.
class RecordView {
 public:
  // The record's name may be left out, but one that is given must match: for type_name
  // `ShaderDefinition`, `ShaderDefinition(...)` and `(...)` pass while `Other(...)` fails. The
  // name is tested first, so a wrongly named value of the wrong kind reports the name.
  static Parsed<RecordView> open(const NotationValue& value, std::string_view type_name) {
    if (!value.name().empty() && value.name() != type_name) {
      return std::unexpected(error_at(value, NotationErrorCode::WrongRecordName,
                                      fmt::format("expected `{}`, found `{}`", type_name, value.name())));
    }
    // An empty tuple and a nameless unit count as a record without fields. They pass here, and a
    // required field then reports MissingField instead of WrongKind.
    if (!value.is(NotationKind::Record) && !(value.is(NotationKind::Tuple) && value.empty()) &&
        !(value.is(NotationKind::Unit) && value.name().empty())) {
      return std::unexpected(error_at(value, NotationErrorCode::WrongKind,
                                      fmt::format("expected an opening parenthesis of `{}`", type_name)));
    }
    return RecordView(value, type_name);
  }

  // The field's value, or null; a known field given twice is an error.
  Parsed<const NotationValue*> optional(std::string_view field) const {
    const NotationValue* found = nullptr;
    // The empty forms accepted by open have no named fields to walk, so every lookup on them gives
    // null.
    if (!value_->is(NotationKind::Record)) return found;
    // The scan goes on after a match, since only a full pass can show that the field is not
    // repeated.
    for (usize i = 0; i < value_->size(); ++i) {
      if (value_->field_name(i) != field) continue;
      if (found != nullptr) {
        // Reported at the second occurrence, not at the start of the record.
        return std::unexpected(NotationError(NotationErrorCode::DuplicateField,
                                             fmt::format("duplicate field `{}` in `{}`", field, type_name_),
                                             value_->field_position(i)));
      }
      // Points into the value tree and copies nothing, so the tree must outlive the result.
      found = &value_->field_value(i);
    }
    return found;
  }
  Parsed<const NotationValue*> required(std::string_view field) const {
    auto found = optional(field);
    if (!found) return found;
    // The outer result carries a duplicate-field error and the inner pointer tells whether the
    // field exists, hence two checks. A missing field has no position of its own, so the record's
    // is used.
    if (*found == nullptr) {
      return std::unexpected(error_at(*value_, NotationErrorCode::MissingField,
                                      fmt::format("missing field `{}` in `{}`", field, type_name_)));
    }
    return found;
  }

 private:
  RecordView(const NotationValue& value, std::string_view type_name) : value_(&value), type_name_(type_name) {}
  // Not owned: the viewed value and the characters of type_name_ must both outlive the view.
  const NotationValue* value_;
  std::string_view type_name_;
};

// Unwraps an expected into a new variable or returns its error from the enclosing function. It
// expands to several statements that declare var and var_result in the current scope, so it needs
// braces under an `if` or a loop, and a name can be reused only in a separate block, as `line` is
// in parse_pass.
#define SHADER_DEFINITION_TRY(var, expr)                                      \
  auto var##_result = (expr);                                                 \
  if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
  auto var = std::move(*var##_result)

// Kind and range are checked apart, so an integer that does not fit in i64 is reported as out of
// range and not as a wrong kind.
Parsed<i64> parse_line(const NotationValue& value) {
  if (!value.is(NotationKind::Integer)) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected an integer"));
  }
  if (const auto v = value.as_i64()) return *v;
  return std::unexpected(error_at(value, NotationErrorCode::IntegerOutOfRange, "integer out of bounds"));
}

Parsed<std::string> parse_string(const NotationValue& value) {
  if (const std::string* s = value.as_string()) return *s;
  return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected a string"));
}

// Returns a pointer to the list inside the value, so the callers iterate without copying and must
// keep the value alive.
Parsed<const std::vector<NotationValue>*> parse_list(const NotationValue& value) {
  if (!value.is(NotationKind::List)) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected a list opening `[`"));
  }
  return &value.items();
}

// All fields are looked up before any is converted, so a missing or repeated field is reported
// ahead of a wrong type. For `(name: 5)` the error is the missing `vertex_shader`, not the integer
// used as a name.
Parsed<RenderPassDefinition> parse_pass(const NotationValue& value) {
  SHADER_DEFINITION_TRY(record, RecordView::open(value, "RenderPassDefinition"));
  SHADER_DEFINITION_TRY(name_field, record.required("name"));
  SHADER_DEFINITION_TRY(vertex_field, record.required("vertex_shader"));
  SHADER_DEFINITION_TRY(fragment_field, record.required("fragment_shader"));
  SHADER_DEFINITION_TRY(draw_field, record.optional("draw_parameters"));
  SHADER_DEFINITION_TRY(vertex_line_field, record.optional("vertex_shader_line"));
  SHADER_DEFINITION_TRY(fragment_line_field, record.optional("fragment_shader_line"));
  RenderPassDefinition pass;
  SHADER_DEFINITION_TRY(name, parse_string(*name_field));
  SHADER_DEFINITION_TRY(vertex, parse_string(*vertex_field));
  SHADER_DEFINITION_TRY(fragment, parse_string(*fragment_field));
  pass.name = std::move(name);
  pass.vertex_shader.value = std::move(vertex);
  pass.fragment_shader.value = std::move(fragment);
  // Absent optional fields leave the defaults of RenderPassDefinition in place; a field that is
  // present but malformed fails the whole pass.
  if (draw_field != nullptr) {
    SHADER_DEFINITION_TRY(draw, from_notation<DrawParameters>(*draw_field));
    pass.draw_parameters = draw;
  }
  // A line number given in the text is provisional: locate_sources overwrites it when it finds the
  // pass, and it survives only when that search skips the pass.
  if (vertex_line_field != nullptr) {
    SHADER_DEFINITION_TRY(line, parse_line(*vertex_line_field));
    pass.vertex_shader_line = line;
  }
  if (fragment_line_field != nullptr) {
    SHADER_DEFINITION_TRY(line, parse_line(*fragment_line_field));
    pass.fragment_shader_line = line;
  }
  return pass;
}

// `passes` and `resources` must be present even when they are empty lists; only `disabled_passes`
// may be left out. The first bad item in a list fails the whole definition, so a partly filled one
// is never returned.
Parsed<ShaderDefinition> parse_definition(const NotationValue& value) {
  SHADER_DEFINITION_TRY(record, RecordView::open(value, "ShaderDefinition"));
  SHADER_DEFINITION_TRY(name_field, record.required("name"));
  SHADER_DEFINITION_TRY(passes_field, record.required("passes"));
  SHADER_DEFINITION_TRY(resources_field, record.required("resources"));
  SHADER_DEFINITION_TRY(disabled_field, record.optional("disabled_passes"));
  ShaderDefinition definition;
  SHADER_DEFINITION_TRY(name, parse_string(*name_field));
  definition.name = std::move(name);
  SHADER_DEFINITION_TRY(passes, parse_list(*passes_field));
  for (const NotationValue& item : *passes) {
    SHADER_DEFINITION_TRY(pass, parse_pass(item));
    definition.passes.push_back(std::move(pass));
  }
  SHADER_DEFINITION_TRY(resources, parse_list(*resources_field));
  for (const NotationValue& item : *resources) {
    SHADER_DEFINITION_TRY(resource, from_notation<ShaderResourceDefinition>(item));
    definition.resources.push_back(std::move(resource));
  }
  if (disabled_field != nullptr) {
    SHADER_DEFINITION_TRY(disabled, parse_list(*disabled_field));
    for (const NotationValue& item : *disabled) {
      SHADER_DEFINITION_TRY(pass_name, parse_string(item));
      definition.disabled_passes.push_back(std::move(pass_name));
    }
  }
  return definition;
}

#undef SHADER_DEFINITION_TRY

// Groups are matched by resource name alone. On a match the properties written in the text are
// replaced, not merged, while a group with another name keeps its own. A resource of a different
// kind is left alone even if it bears a built-in name.
void generate_built_in_resources(ShaderDefinition& definition) {
  for (ShaderResourceDefinition& resource : definition.resources) {
    auto* group = std::get_if<ShaderResourceKind::PropertyGroup>(&resource.kind.value);
    if (group == nullptr) continue;
    if (auto properties = built_in_property_group(resource.name.as_str())) group->properties = std::move(*properties);
  }
}

// ---- Source lines ----------------------------------------------------------------------------

bool is_regex_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The end of the first match of `field\s*:\s*r?#*"` in `window` (just after the quote), or none.
std::optional<usize> find_source_opening(std::string_view window, std::string_view field) {
  // For `vertex_shader: r#"` the name fills offsets 0 to 12, the colon is at 13, `r` at 15, `#` at
  // 16 and the quote at 17, so the result is 18.
  usize from = 0;
  while (true) {
    const usize at = window.find(field, from);
    if (at == std::string_view::npos) return std::nullopt;
    usize p = at + field.size();
    while (p < window.size() && is_regex_space(window[p])) ++p;
    // The colon test keeps `vertex_shader` from matching the front of `vertex_shader_line`, where
    // an underscore follows the name.
    if (p < window.size() && window[p] == ':') {
      ++p;
      while (p < window.size() && is_regex_space(window[p])) ++p;
      if (p < window.size() && window[p] == 'r') ++p;
      while (p < window.size() && window[p] == '#') ++p;
      if (p < window.size() && window[p] == '"') return p + 1;
    }
    // Moves one byte past the failed match, so the next search cannot find the same place again
    // and the loop ends.
    from = at + 1;
  }
}

// The 1-based k + 1 for the first k with ends[k] <= p < ends[k + 1]; 1 when there is none.
i64 line_of(const std::vector<usize>& ends, usize p) {
  // The iterator's distance from the start is the number of line ends at or before p. With ends
  // {4, 9, 15}, p = 10 gives 2. Both p = 2, before the first end, and p = 20, past the last, give
  // 1.
  const auto it = std::upper_bound(ends.begin(), ends.end(), p);
  if (it == ends.begin() || it == ends.end()) return 1;
  return static_cast<i64>(it - ends.begin());
}

// Searches the raw text for the place where each pass's sources open. Passes are taken in list
// order and each search starts after the previous pass's match, so this relies on the definition
// holding them in the order of the text, as parse_definition leaves them.
void locate_sources(std::string_view text, ShaderDefinition& definition) {
  std::vector<usize> ends;
  for (usize i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') ends.push_back(i);
  }
  // A last line without a newline gets the text's size as its end. Without this entry, line_of
  // would find no end above positions on that line and would give 1.
  if (!text.empty() && text.back() != '\n') ends.push_back(text.size());
  usize start = 0;
  for (RenderPassDefinition& pass : definition.passes) {
    // Once the text is used up, the remaining passes keep the line numbers they already have.
    if (start >= text.size()) break;
    const std::string_view window = text.substr(start);
    // The quotes make the whole name match: `"Forward"` is not found inside `"ForwardLit"`.
    const std::string needle = "\"" + pass.name + "\"";
    const usize name_at = window.find(needle);
    // A skipped pass leaves start unchanged, so the next one searches the same window.
    if (name_at == std::string_view::npos) continue;
    // Both searches begin at the window's start and not at the name, so the sources may come
    // before the name within the pass.
    const std::optional<usize> vertex = find_source_opening(window, "vertex_shader");
    const std::optional<usize> fragment = find_source_opening(window, "fragment_shader");
    if (!vertex || !fragment) continue;
    // The offsets count from the window, so start is added to get positions in the whole text,
    // which is what ends holds.
    pass.vertex_shader_line = line_of(ends, start + *vertex);
    pass.fragment_shader_line = line_of(ends, start + *fragment);
    // Continues after the furthest of the three matches, whatever the order of the fields. With
    // start 100 and offsets 10, 40 and 90, the lines come from positions 140 and 190, and the next
    // window starts at 191.
    start += std::max({name_at, *vertex, *fragment}) + 1;
    // A window never starts inside a character.
    while (start < text.size() && (static_cast<u8>(text[start]) & 0xC0) == 0x80) ++start;
  }
}

// ---- Writing ---------------------------------------------------------------------------------

std::expected<NotationValue, NotationError> pass_notation(const RenderPassDefinition& pass) {
  // The field names here must stay equal to those parse_pass asks for, or saved text will not load
  // again.
  NotationValue record = NotationValue::record();
  record.add_field("name", NotationValue::string(pass.name));
  // The draw parameters are the one part of a pass whose conversion can report an error, which
  // ends the whole conversion.
  auto draw = to_notation(pass.draw_parameters);
  if (!draw) return std::unexpected(std::move(draw.error()));
  record.add_field("draw_parameters", std::move(*draw));
  record.add_field("vertex_shader", NotationValue::string(pass.vertex_shader.value));
  // The line numbers are written as they stand in memory; loading the text again recomputes them
  // where the sources are found.
  record.add_field("vertex_shader_line", NotationValue::integer(pass.vertex_shader_line));
  record.add_field("fragment_shader", NotationValue::string(pass.fragment_shader.value));
  record.add_field("fragment_shader_line", NotationValue::integer(pass.fragment_shader_line));
  return record;
}

// Counterpart of parse_definition, with the same field names. Properties of built-in groups are
// written along with the rest, and the next load replaces them again.
std::expected<NotationValue, NotationError> definition_notation(const ShaderDefinition& definition) {
  NotationValue record = NotationValue::record();
  record.add_field("name", NotationValue::string(definition.name));
  NotationValue passes = NotationValue::list();
  for (const RenderPassDefinition& pass : definition.passes) {
    auto value = pass_notation(pass);
    if (!value) return std::unexpected(std::move(value.error()));
    passes.push(std::move(*value));
  }
  record.add_field("passes", std::move(passes));
  NotationValue resources = NotationValue::list();
  for (const ShaderResourceDefinition& resource : definition.resources) {
    auto value = to_notation(resource);
    if (!value) return std::unexpected(std::move(value.error()));
    resources.push(std::move(*value));
  }
  record.add_field("resources", std::move(resources));
  // Written even when empty, although parse_definition would accept its absence.
  NotationValue disabled = NotationValue::list();
  for (const std::string& pass : definition.disabled_passes) disabled.push(NotationValue::string(pass));
  record.add_field("disabled_passes", std::move(disabled));
  return record;
}

// ---- Built-in groups -------------------------------------------------------------------------

ShaderProperty property(std::string_view name, ShaderPropertyKind kind) {
  return ShaderProperty{ImmutableString(name), std::move(kind)};
}

}  // namespace shader_definition_cpp

// Gives the fixed property list for a built-in group name, built anew on each call so the caller
// may move from it. Names, kinds and defaults set here override whatever a shader's text says
// about the group.
std::optional<std::vector<ShaderProperty>> built_in_property_group(std::string_view name) {
  using K = ShaderPropertyKind;
  using shader_definition_cpp::property;
  const glm::mat4 identity4(1.0f);
  if (name == kInstanceDataGroup) {
    return std::vector<ShaderProperty>{
        property("worldMatrix", K::Matrix4{identity4}), property("worldViewProjection", K::Matrix4{identity4}),
        property("blendShapesCount", K::Int{0}), property("useSkeletalAnimation", K::Bool{false}),
        property("blendShapesWeights", K::Vector4Array{{}, 32})};
  }
  if (name == kBoneMatricesGroup) return std::vector<ShaderProperty>{property("matrices", K::Matrix4Array{{}, 255})};
  if (name == kGraphicsSettingsGroup) return std::vector<ShaderProperty>{property("usePOM", K::Bool{false})};
  if (name == kCameraDataGroup) {
    return std::vector<ShaderProperty>{
        property("viewProjectionMatrix", K::Matrix4{identity4}), property("position", K::Vector3{}),
        property("upVector", K::Vector3{}),   property("sideVector", K::Vector3{}),
        property("zNear", K::Float{0.0f}),    property("zFar", K::Float{0.0f}),
        property("zRange", K::Float{0.0f})};
  }
  if (name == kLightDataGroup) {
    return std::vector<ShaderProperty>{property("lightPosition", K::Vector3{}),
                                       property("ambientLightColor", K::Vector4{})};
  }
  if (name == kLightsBlockGroup) {
    return std::vector<ShaderProperty>{
        property("lightCount", K::Int{0}), property("lightsColorRadius", K::Vector4Array{{}, 16}),
        property("lightsParameters", K::Vector2Array{{}, 16}), property("lightsPosition", K::Vector3Array{{}, 16}),
        property("lightsDirection", K::Vector3Array{{}, 16})};
  }
  if (name == kWidgetDataGroup) {
    // `worldMatrix` is a 3x3 matrix in this group but 4x4 in the instance data group, so the same
    // property name does not imply the same kind.
    return std::vector<ShaderProperty>{property("projectionMatrix", K::Matrix4{identity4}),
                                       property("worldMatrix", K::Matrix3{glm::mat3(1.0f)}),
                                       property("solidColor", K::Color{255, 255, 255, 255}),
                                       property("gradientColors", K::Vector4Array{{}, 16}),
                                       property("gradientStops", K::FloatArray{{}, 16}),
                                       property("gradientOrigin", K::Vector2{}),
                                       property("gradientEnd", K::Vector2{}),
                                       property("resolution", K::Vector2{}),
                                       property("boundsMin", K::Vector2{}),
                                       property("boundsMax", K::Vector2{}),
                                       property("isFont", K::Bool{false}),
                                       property("opacity", K::Float{0.0f}),
                                       property("brushType", K::Int{0}),
                                       property("gradientPointCount", K::Int{0})};
  }
  // No value means the name is not built in, which tells generate_built_in_resources to leave the
  // group's own properties alone.
  return std::nullopt;
}

std::expected<ShaderDefinition, NotationError> ShaderDefinition::from_str(std::string_view text) {
  auto value =
      read_notation(text, NotationReadOptions{.nesting_limit = kNotationDefaultNestingLimit, .require_end = true});
  if (!value) return std::unexpected(std::move(value.error()));
  auto definition = shader_definition_cpp::parse_definition(*value);
  // Returns the error before the steps below dereference the result.
  if (!definition) return definition;
  shader_definition_cpp::generate_built_in_resources(*definition);
  // Needs the same text that was parsed, because the line numbers are found by searching it.
  shader_definition_cpp::locate_sources(text, *definition);
  return definition;
}

std::string ShaderDefinition::to_text() const {
  // Every value of a definition converts, and its nesting stays far below the writer's limit.
  auto value = shader_definition_cpp::definition_notation(*this);
  // A failed conversion gives an empty string, as does a failed write below, since the return type
  // has no room for an error.
  if (!value) return {};
  auto text = write_notation_value(*value);
  return text ? std::move(*text) : std::string();
}

// When names repeat, the first pass wins. The pointer refers into passes and is invalidated when
// that vector reallocates or the definition is destroyed.
const RenderPassDefinition* ShaderDefinition::find_pass(std::string_view pass_name) const {
  for (const RenderPassDefinition& pass : passes)
    if (pass.name == pass_name) return &pass;
  return nullptr;
}

// Compares names only, so a listed name counts as disabled even if no pass bears it.
bool ShaderDefinition::is_pass_disabled(std::string_view pass_name) const {
  return std::ranges::find(disabled_passes, pass_name) != disabled_passes.end();
}

const ShaderResourceDefinition* ShaderDefinition::find_resource(std::string_view resource_name) const {
  for (const ShaderResourceDefinition& resource : resources)
    if (resource.name.as_str() == resource_name) return &resource;
  return nullptr;
}

// Null covers three cases: no resource of that name, a resource that is not a property group, and
// a group without the property. Only the first resource with the name is looked at, so a later one
// with the same name is not tried.
const ShaderProperty* ShaderDefinition::find_property(std::string_view group, std::string_view property) const {
  const ShaderResourceDefinition* resource = find_resource(group);
  if (resource == nullptr || resource->kind.as_property_group() == nullptr) return nullptr;
  for (const ShaderProperty& candidate : resource->kind.as_property_group()->properties)
    if (candidate.name.as_str() == property) return &candidate;
  return nullptr;
}

std::string ShaderSourceCode::debug(bool alternate) const {
  // The code is shown as a tuple with one quoted item, hence an array of one.
  const std::string items[] = {debug_text::quoted(value)};
  return debug_text::tuple_text("ShaderSourceCode", items, alternate);
}

VisitResult RenderPassDefinition::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  // The qualified name is needed: inside this member function a plain `visit` would find the
  // member and hide the free function.
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  TORVU_VISIT_TRY(draw_parameters.visit("DrawParameters", visitor));
  {
    // The source string sits in a region of its own under the key "0". The block ends that
    // region's scope before the line number is visited, so the number belongs to the pass's
    // region.
    auto source = visitor.enter_region("VertexShader");
    if (!source) return std::unexpected(std::move(source).error());
    TORVU_VISIT_TRY(torvu::visit("0", vertex_shader.value, visitor));
  }
  TORVU_VISIT_TRY(torvu::visit("VertexShaderLine", vertex_shader_line, visitor));
  {
    auto source = visitor.enter_region("FragmentShader");
    if (!source) return std::unexpected(std::move(source).error());
    TORVU_VISIT_TRY(torvu::visit("0", fragment_shader.value, visitor));
  }
  return torvu::visit("FragmentShaderLine", fragment_shader_line, visitor);
}

// The keys name the stored data, so changing one would stop existing data from being found under
// it.
VisitResult ShaderDefinition::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  TORVU_VISIT_TRY(torvu::visit("Passes", passes, visitor));
  TORVU_VISIT_TRY(torvu::visit("Resources", resources, visitor));
  return torvu::visit("DisabledPasses", disabled_passes, visitor);
}

}  // namespace torvu
