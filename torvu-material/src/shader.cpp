#include "torvu-material/shader.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/notation/reader.hpp"
#include "torvu-core/notation/traits.hpp"
#include "torvu-core/utf8.hpp"

namespace torvu {

namespace shader_cpp {

template <class T>
using Parsed = std::expected<T, NotationError>;

NotationError error_at(const NotationValue& value, NotationErrorCode code, std::string message) {
  return NotationError(code, std::move(message), value.position());
}

// A record of the expected type: fields by name, each known one at most once.
class RecordView {
 public:
  static Parsed<RecordView> open(const NotationValue& value, std::string_view type_name) {
    if (!value.is(NotationKind::Record) && !(value.is(NotationKind::Tuple) && value.empty()) &&
        !(value.is(NotationKind::Unit) && value.name().empty())) {
      return std::unexpected(error_at(value, NotationErrorCode::WrongKind,
                                      fmt::format("expected a record of `{}`", type_name)));
    }
    if (!value.name().empty() && value.name() != type_name) {
      return std::unexpected(error_at(value, NotationErrorCode::WrongRecordName,
                                      fmt::format("expected `{}`, found `{}`", type_name, value.name())));
    }
    return RecordView(value, type_name);
  }

  // The field's value, or null; a known field given twice is an error.
  Parsed<const NotationValue*> optional(std::string_view field) const {
    const NotationValue* found = nullptr;
    if (!value_->is(NotationKind::Record)) return found;
    for (usize i = 0; i < value_->size(); ++i) {
      if (value_->field_name(i) != field) continue;
      if (found != nullptr) {
        return std::unexpected(NotationError(NotationErrorCode::DuplicateField,
                                             fmt::format("duplicate field `{}` in `{}`", field, type_name_),
                                             value_->field_position(i)));
      }
      found = &value_->field_value(i);
    }
    return found;
  }
  Parsed<const NotationValue*> required(std::string_view field) const {
    auto found = optional(field);
    if (!found) return found;
    if (*found == nullptr) {
      return std::unexpected(error_at(*value_, NotationErrorCode::MissingField,
                                      fmt::format("missing field `{}` in `{}`", field, type_name_)));
    }
    return found;
  }

 private:
  RecordView(const NotationValue& value, std::string_view type_name) : value_(&value), type_name_(type_name) {}
  const NotationValue* value_;
  std::string_view type_name_;
};

#define SHADER_TRY(var, expr)              \
  auto var##_result = (expr);              \
  if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
  auto var = std::move(*var##_result)

template <class I>
Parsed<I> parse_integer(const NotationValue& value) {
  if (!value.is(NotationKind::Integer)) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected an integer"));
  }
  if constexpr (std::is_signed_v<I>) {
    const auto v = value.as_i64();
    if (v && *v >= std::numeric_limits<I>::min() && *v <= std::numeric_limits<I>::max()) return static_cast<I>(*v);
  } else {
    const auto v = value.as_u64();
    if (v && *v <= std::numeric_limits<I>::max()) return static_cast<I>(*v);
  }
  return std::unexpected(error_at(value, NotationErrorCode::ValueOutOfRange, "integer out of range"));
}

Parsed<std::string> parse_string(const NotationValue& value) {
  if (const std::string* s = value.as_string()) return *s;
  return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected a string"));
}

Parsed<const std::vector<NotationValue>*> parse_list(const NotationValue& value) {
  if (!value.is(NotationKind::List)) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected a list"));
  }
  return &value.items();
}

// Render state and resources in the GPU layer's text form.
template <class T>
Parsed<T> parse_typed(const NotationValue& value) {
  return from_notation<T>(value);
}

Parsed<RenderPassDefinition> parse_pass(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "RenderPassDefinition"));
  SHADER_TRY(name_field, record.required("name"));
  SHADER_TRY(vertex_field, record.required("vertex_shader"));
  SHADER_TRY(fragment_field, record.required("fragment_shader"));
  RenderPassDefinition pass;
  SHADER_TRY(name, parse_string(*name_field));
  SHADER_TRY(vertex, parse_string(*vertex_field));
  SHADER_TRY(fragment, parse_string(*fragment_field));
  pass.name = std::move(name);
  pass.vertex_shader = std::move(vertex);
  pass.fragment_shader = std::move(fragment);
  SHADER_TRY(draw_field, record.optional("draw_parameters"));
  if (draw_field != nullptr) {
    SHADER_TRY(draw, parse_typed<DrawParameters>(*draw_field));
    pass.draw_parameters = draw;
  }
  // Where each program starts in the text, so that compiler messages can name its lines.
  pass.vertex_shader_line = static_cast<i64>(vertex_field->position().line);
  pass.fragment_shader_line = static_cast<i64>(fragment_field->position().line);
  for (auto [field_name, line] : {std::pair{"vertex_shader_line", &pass.vertex_shader_line},
                                  {"fragment_shader_line", &pass.fragment_shader_line}}) {
    SHADER_TRY(field, record.optional(field_name));
    if (field == nullptr) continue;
    SHADER_TRY(v, parse_integer<i64>(*field));
    if (!vertex_field->position().known()) *line = v;
  }
  return pass;
}

Parsed<ShaderDefinition> parse_definition(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "ShaderDefinition"));
  SHADER_TRY(name_field, record.required("name"));
  SHADER_TRY(passes_field, record.required("passes"));
  SHADER_TRY(resources_field, record.required("resources"));
  ShaderDefinition definition;
  SHADER_TRY(name, parse_string(*name_field));
  definition.name = std::move(name);
  SHADER_TRY(passes, parse_list(*passes_field));
  for (const NotationValue& item : *passes) {
    SHADER_TRY(pass, parse_pass(item));
    definition.passes.push_back(std::move(pass));
  }
  SHADER_TRY(resources, parse_list(*resources_field));
  for (const NotationValue& item : *resources) {
    SHADER_TRY(resource, parse_typed<ShaderResourceDefinition>(item));
    definition.resources.push_back(std::move(resource));
  }
  SHADER_TRY(disabled_field, record.optional("disabled_passes"));
  if (disabled_field != nullptr) {
    SHADER_TRY(disabled, parse_list(*disabled_field));
    for (const NotationValue& item : *disabled) {
      SHADER_TRY(pass_name, parse_string(item));
      definition.disabled_passes.push_back(std::move(pass_name));
    }
  }
  return definition;
}

#undef SHADER_TRY

}  // namespace shader_cpp

std::expected<ShaderDefinition, NotationError> ShaderDefinition::from_str(std::string_view text) {
  auto value = read_notation(text, NotationReadOptions{.nesting_limit = kNotationDefaultNestingLimit, .require_end = true});
  if (!value) return std::unexpected(std::move(value.error()));
  return shader_cpp::parse_definition(*value);
}

const RenderPassDefinition* ShaderDefinition::find_pass(std::string_view pass_name) const {
  for (const RenderPassDefinition& pass : passes)
    if (pass.name == pass_name) return &pass;
  return nullptr;
}

const ShaderResourceDefinition* ShaderDefinition::find_resource(std::string_view resource_name) const {
  for (const ShaderResourceDefinition& resource : resources)
    if (resource.name.as_str() == resource_name) return &resource;
  return nullptr;
}

const ShaderProperty* ShaderDefinition::find_property(std::string_view group, std::string_view property) const {
  const ShaderResourceDefinition* resource = find_resource(group);
  if (resource == nullptr || resource->kind.as_property_group() == nullptr) return nullptr;
  for (const ShaderProperty& candidate : resource->kind.as_property_group()->properties)
    if (candidate.name.as_str() == property) return &candidate;
  return nullptr;
}

std::string ShaderError::to_string() const {
  switch (kind_) {
    case Kind::Io: return "A file load error has occurred " + text_;
    case Kind::ParseError: return "A parsing error has occurred " + text_;
    case Kind::NotUtf8Source: return "Bytes does not represent Utf8-encoded string.";
  }
  return {};
}

std::string ShaderError::debug() const {
  switch (kind_) {
    case Kind::Io: return "Io(" + text_ + ")";
    case Kind::ParseError: return "ParseError(" + text_ + ")";
    case Kind::NotUtf8Source: return "NotUtf8Source";
  }
  return {};
}

std::expected<Shader, ShaderError> Shader::from_string_bytes(std::span<const u8> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!utf8::is_valid(text)) return std::unexpected(ShaderError::not_utf8());
  return from_str(text);
}

std::expected<Shader, ShaderError> Shader::from_str(std::string_view text) {
  auto definition = ShaderDefinition::from_str(text);
  if (!definition) return std::unexpected(ShaderError::parse(definition.error()));
  Shader shader;
  shader.definition = std::move(*definition);
  shader.source = std::string(text);
  return shader;
}

VisitResult Shader::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  std::string text = source;
  TORVU_VISIT_TRY(torvu::visit("Source", text, visitor));
  if (visitor.is_reading()) {
    auto read = from_str(text);
    if (!read) return std::unexpected(VisitError::user(read.error().to_string()));
    *this = std::move(*read);
  }
  return {};
}

}  // namespace torvu
