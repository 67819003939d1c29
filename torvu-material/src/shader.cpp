#include "torvu-material/shader.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/notation/reader.hpp"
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

template <class E, usize N>
Parsed<E> parse_enum(const NotationValue& value, std::string_view type_name, const std::array<std::string_view, N>& names) {
  if (value.is(NotationKind::Unit) && !value.name().empty()) {
    for (usize i = 0; i < N; ++i) {
      if (names[i] == value.name()) return static_cast<E>(i);
    }
  }
  std::string accepted;
  for (const auto name : names) accepted += fmt::format("{}`{}`", accepted.empty() ? "" : ", ", name);
  return std::unexpected(error_at(value, NotationErrorCode::UnknownVariant,
                                  fmt::format("unknown variant `{}` of `{}`, expected one of {}",
                                              value.name(), type_name, accepted)));
}

constexpr std::array<std::string_view, 2> kCullFaceNames{"Back", "Front"};
constexpr std::array<std::string_view, 8> kCompareFuncNames{"Never",   "Less",     "Equal",          "LessOrEqual",
                                                            "Greater", "NotEqual", "GreaterOrEqual", "Always"};
constexpr std::array<std::string_view, 8> kStencilActionNames{"Keep", "Zero", "Replace",  "Incr",
                                                              "IncrWrap", "Decr", "DecrWrap", "Invert"};
constexpr std::array<std::string_view, 19> kBlendFactorNames{
    "Zero",          "One",           "SrcColor",          "OneMinusSrcColor",      "DstColor",
    "OneMinusDstColor", "SrcAlpha",   "OneMinusSrcAlpha",  "DstAlpha",              "OneMinusDstAlpha",
    "ConstantColor", "OneMinusConstantColor", "ConstantAlpha", "OneMinusConstantAlpha", "SrcAlphaSaturate",
    "Src1Color",     "OneMinusSrc1Color", "Src1Alpha",     "OneMinusSrc1Alpha"};
constexpr std::array<std::string_view, 5> kBlendModeNames{"Add", "Subtract", "ReverseSubtract", "Min", "Max"};
constexpr std::array<std::string_view, 8> kSamplerKindNames{"Sampler1D",  "Sampler2D",  "Sampler3D",  "SamplerCube",
                                                            "USampler1D", "USampler2D", "USampler3D", "USamplerCube"};
constexpr std::array<std::string_view, 4> kSamplerFallbackNames{"White", "Normal", "Black", "Volume"};
constexpr std::array<std::string_view, 20> kPropertyKindNames{
    "Float",        "FloatArray", "Int",          "IntArray", "UInt",         "UIntArray",   "Bool",
    "Vector2",      "Vector2Array", "Vector3",    "Vector3Array", "Vector4",  "Vector4Array", "Matrix2",
    "Matrix2Array", "Matrix3",    "Matrix3Array", "Matrix4",  "Matrix4Array", "Color"};

Parsed<bool> parse_bool(const NotationValue& value) {
  if (auto b = value.as_bool()) return *b;
  return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected `true` or `false`"));
}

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

Parsed<f32> parse_f32(const NotationValue& value) {
  if (auto f = value.as_f32()) return *f;
  return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected a number"));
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

// `None`, `Some(v)`.
Parsed<const NotationValue*> parse_option(const NotationValue& value) {
  if (!value.is(NotationKind::Option)) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected `None` or `Some(...)`"));
  }
  return value.option_value();
}

// An optional field: absent or `None` gives none, `Some(v)` gives `parse(v)`.
template <class T, class F>
Parsed<std::optional<T>> optional_field(const RecordView& record, std::string_view name, F&& parse) {
  SHADER_TRY(field, record.optional(name));
  if (field == nullptr) return std::optional<T>();
  SHADER_TRY(inner, parse_option(*field));
  if (inner == nullptr) return std::optional<T>();
  SHADER_TRY(parsed, parse(*inner));
  return std::optional<T>(std::move(parsed));
}

// A vector or matrix: a tuple of exactly `count` numbers.
Parsed<std::vector<f32>> parse_floats(const NotationValue& value, usize count) {
  if (!value.is(NotationKind::Tuple) || value.size() != count) {
    return std::unexpected(
        error_at(value, NotationErrorCode::WrongKind, fmt::format("expected a tuple of {} numbers", count)));
  }
  std::vector<f32> out;
  for (const NotationValue& item : value.items()) {
    SHADER_TRY(f, parse_f32(item));
    out.push_back(f);
  }
  return out;
}

template <class V>
Parsed<V> parse_glm(const NotationValue& value) {
  constexpr usize count = sizeof(V) / sizeof(f32);
  SHADER_TRY(floats, parse_floats(value, count));
  V out{};
  std::memcpy(static_cast<void*>(&out), floats.data(), sizeof(V));
  return out;
}

template <class T>
Parsed<T> parse_element(const NotationValue& value) {
  if constexpr (std::is_same_v<T, f32>) {
    return parse_f32(value);
  } else if constexpr (std::is_same_v<T, i32> || std::is_same_v<T, u32>) {
    return parse_integer<T>(value);
  } else {
    return parse_glm<T>(value);
  }
}

template <class T>
Parsed<ShaderPropertyKind> parse_scalar_kind(const RecordView& record) {
  SHADER_TRY(field, record.optional("value"));
  ShaderPropertyKind kind;
  if (field == nullptr) {
    kind.value = T{};
    return kind;
  }
  if constexpr (std::is_same_v<T, bool>) {
    SHADER_TRY(b, parse_bool(*field));
    kind.value = b;
  } else {
    SHADER_TRY(v, parse_element<T>(*field));
    kind.value = v;
  }
  return kind;
}

template <class T>
Parsed<ShaderPropertyKind> parse_array_kind(const RecordView& record) {
  SHADER_TRY(field, record.required("value"));
  SHADER_TRY(max_len_field, record.required("max_len"));
  SHADER_TRY(items, parse_list(*field));
  std::vector<T> values;
  for (const NotationValue& item : *items) {
    SHADER_TRY(v, parse_element<T>(item));
    values.push_back(v);
  }
  SHADER_TRY(max_len, parse_integer<u64>(*max_len_field));
  ShaderPropertyKind kind;
  kind.value = std::move(values);
  kind.max_len = static_cast<usize>(max_len);
  return kind;
}

Parsed<ShaderPropertyKind> parse_color_kind(const RecordView& record) {
  Color color{255, 255, 255, 255};
  for (auto [name, channel] : {std::pair{"r", &color.r}, {"g", &color.g}, {"b", &color.b}, {"a", &color.a}}) {
    SHADER_TRY(field, record.optional(name));
    if (field == nullptr) continue;
    SHADER_TRY(v, parse_integer<u8>(*field));
    *channel = v;
  }
  ShaderPropertyKind kind;
  kind.value = color;
  return kind;
}

Parsed<ShaderPropertyKind> parse_property_kind(const NotationValue& value) {
  if (value.name().empty() || !(value.is(NotationKind::Record) || value.is(NotationKind::Tuple))) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind,
                                    "expected a property kind such as `Float(value: 1.0)`"));
  }
  usize index = kPropertyKindNames.size();
  for (usize i = 0; i < kPropertyKindNames.size(); ++i) {
    if (kPropertyKindNames[i] == value.name()) index = i;
  }
  if (index == kPropertyKindNames.size()) {
    NotationValue bare = NotationValue::variant(value.name());
    bare.set_position(value.position());
    SHADER_TRY(never, (parse_enum<u8>(bare, "ShaderPropertyKind", kPropertyKindNames)));
    (void)never;
  }
  // The variant's fields are read like a record of its own name.
  SHADER_TRY(record, RecordView::open(value, value.name()));
  switch (index) {
    case 0: return parse_scalar_kind<f32>(record);
    case 1: return parse_array_kind<f32>(record);
    case 2: return parse_scalar_kind<i32>(record);
    case 3: return parse_array_kind<i32>(record);
    case 4: return parse_scalar_kind<u32>(record);
    case 5: return parse_array_kind<u32>(record);
    case 6: return parse_scalar_kind<bool>(record);
    case 7: return parse_scalar_kind<glm::vec2>(record);
    case 8: return parse_array_kind<glm::vec2>(record);
    case 9: return parse_scalar_kind<glm::vec3>(record);
    case 10: return parse_array_kind<glm::vec3>(record);
    case 11: return parse_scalar_kind<glm::vec4>(record);
    case 12: return parse_array_kind<glm::vec4>(record);
    case 13: return parse_scalar_kind<glm::mat2>(record);
    case 14: return parse_array_kind<glm::mat2>(record);
    case 15: return parse_scalar_kind<glm::mat3>(record);
    case 16: return parse_array_kind<glm::mat3>(record);
    case 17: return parse_scalar_kind<glm::mat4>(record);
    case 18: return parse_array_kind<glm::mat4>(record);
    default: return parse_color_kind(record);
  }
}

Parsed<ShaderProperty> parse_property(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "ShaderProperty"));
  SHADER_TRY(name_field, record.required("name"));
  SHADER_TRY(kind_field, record.required("kind"));
  SHADER_TRY(name, parse_string(*name_field));
  SHADER_TRY(kind, parse_property_kind(*kind_field));
  return ShaderProperty{std::move(name), std::move(kind)};
}

Parsed<ShaderResourceKind> parse_resource_kind(const NotationValue& value) {
  if (value.name() == "Texture" && (value.is(NotationKind::Record) || value.is(NotationKind::Tuple))) {
    SHADER_TRY(record, RecordView::open(value, "Texture"));
    SHADER_TRY(kind_field, record.required("kind"));
    SHADER_TRY(fallback_field, record.required("fallback"));
    SHADER_TRY(kind, parse_enum<SamplerKind>(*kind_field, "SamplerKind", kSamplerKindNames));
    SHADER_TRY(fallback, parse_enum<SamplerFallback>(*fallback_field, "SamplerFallback", kSamplerFallbackNames));
    return ShaderResourceKind{ShaderResourceKind::Texture{kind, fallback}};
  }
  if (value.name() == "PropertyGroup" && value.is(NotationKind::Tuple) && value.size() == 1) {
    SHADER_TRY(items, parse_list(value.items()[0]));
    ShaderResourceKind::PropertyGroup group;
    for (const NotationValue& item : *items) {
      SHADER_TRY(property, parse_property(item));
      group.properties.push_back(std::move(property));
    }
    return ShaderResourceKind{std::move(group)};
  }
  constexpr std::array<std::string_view, 2> names{"Texture", "PropertyGroup"};
  NotationValue bare = NotationValue::variant(value.name());
  bare.set_position(value.position());
  SHADER_TRY(never, (parse_enum<u8>(bare, "ShaderResourceKind", names)));
  (void)never;
  return std::unexpected(error_at(value, NotationErrorCode::WrongKind, "expected the content of the resource kind"));
}

Parsed<ShaderResourceDefinition> parse_resource(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "ShaderResourceDefinition"));
  SHADER_TRY(name_field, record.required("name"));
  SHADER_TRY(kind_field, record.required("kind"));
  SHADER_TRY(binding_field, record.required("binding"));
  SHADER_TRY(name, parse_string(*name_field));
  SHADER_TRY(kind, parse_resource_kind(*kind_field));
  SHADER_TRY(binding, parse_integer<u64>(*binding_field));
  return ShaderResourceDefinition{std::move(name), std::move(kind), binding};
}

template <class T, class F>
Parsed<T> parse_record_field(const RecordView& record, std::string_view name, F&& parse) {
  SHADER_TRY(field, record.required(name));
  return parse(*field);
}

Parsed<ColorMask> parse_color_mask(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "ColorMask"));
  ColorMask mask;
  for (auto [name, channel] : {std::pair{"red", &mask.red}, {"green", &mask.green}, {"blue", &mask.blue},
                               {"alpha", &mask.alpha}}) {
    SHADER_TRY(v, parse_record_field<bool>(record, name, parse_bool));
    *channel = v;
  }
  return mask;
}

Parsed<StencilFunc> parse_stencil_func(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "StencilFunc"));
  StencilFunc out;
  SHADER_TRY(func, parse_record_field<CompareFunc>(record, "func", [](const NotationValue& v) {
    return parse_enum<CompareFunc>(v, "CompareFunc", kCompareFuncNames);
  }));
  SHADER_TRY(ref_value, parse_record_field<u32>(record, "ref_value", parse_integer<u32>));
  SHADER_TRY(mask, parse_record_field<u32>(record, "mask", parse_integer<u32>));
  out.func = func;
  out.ref_value = ref_value;
  out.mask = mask;
  return out;
}

Parsed<StencilOp> parse_stencil_op(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "StencilOp"));
  StencilOp out;
  const auto action = [](const NotationValue& v) {
    return parse_enum<StencilAction>(v, "StencilAction", kStencilActionNames);
  };
  SHADER_TRY(fail, parse_record_field<StencilAction>(record, "fail", action));
  SHADER_TRY(zfail, parse_record_field<StencilAction>(record, "zfail", action));
  SHADER_TRY(zpass, parse_record_field<StencilAction>(record, "zpass", action));
  SHADER_TRY(write_mask, parse_record_field<u32>(record, "write_mask", parse_integer<u32>));
  out.fail = fail;
  out.zfail = zfail;
  out.zpass = zpass;
  out.write_mask = write_mask;
  return out;
}

Parsed<BlendParameters> parse_blend(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "BlendParameters"));
  SHADER_TRY(func_field, record.required("func"));
  SHADER_TRY(equation_field, record.required("equation"));
  SHADER_TRY(func_record, RecordView::open(*func_field, "BlendFunc"));
  SHADER_TRY(equation_record, RecordView::open(*equation_field, "BlendEquation"));
  const auto factor = [](const NotationValue& v) {
    return parse_enum<BlendFactor>(v, "BlendFactor", kBlendFactorNames);
  };
  const auto mode = [](const NotationValue& v) { return parse_enum<BlendMode>(v, "BlendMode", kBlendModeNames); };
  BlendParameters out;
  SHADER_TRY(sfactor, parse_record_field<BlendFactor>(func_record, "sfactor", factor));
  SHADER_TRY(dfactor, parse_record_field<BlendFactor>(func_record, "dfactor", factor));
  SHADER_TRY(alpha_sfactor, parse_record_field<BlendFactor>(func_record, "alpha_sfactor", factor));
  SHADER_TRY(alpha_dfactor, parse_record_field<BlendFactor>(func_record, "alpha_dfactor", factor));
  SHADER_TRY(rgb, parse_record_field<BlendMode>(equation_record, "rgb", mode));
  SHADER_TRY(alpha, parse_record_field<BlendMode>(equation_record, "alpha", mode));
  out.func = BlendFunc{sfactor, dfactor, alpha_sfactor, alpha_dfactor};
  out.equation = BlendEquation{rgb, alpha};
  return out;
}

Parsed<ScissorBox> parse_scissor_box(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "ScissorBox"));
  ScissorBox out;
  for (auto [name, field] : {std::pair{"x", &out.x}, {"y", &out.y}, {"width", &out.width}, {"height", &out.height}}) {
    SHADER_TRY(v, parse_record_field<i32>(record, name, parse_integer<i32>));
    *field = v;
  }
  return out;
}

Parsed<DrawParameters> parse_draw_parameters(const NotationValue& value) {
  SHADER_TRY(record, RecordView::open(value, "DrawParameters"));
  DrawParameters out;
  SHADER_TRY(cull_face, optional_field<CullFace>(record, "cull_face", [](const NotationValue& v) {
    return parse_enum<CullFace>(v, "CullFace", kCullFaceNames);
  }));
  SHADER_TRY(color_write, parse_record_field<ColorMask>(record, "color_write", parse_color_mask));
  SHADER_TRY(depth_write, parse_record_field<bool>(record, "depth_write", parse_bool));
  SHADER_TRY(stencil_test, optional_field<StencilFunc>(record, "stencil_test", parse_stencil_func));
  SHADER_TRY(depth_test, optional_field<CompareFunc>(record, "depth_test", [](const NotationValue& v) {
    return parse_enum<CompareFunc>(v, "CompareFunc", kCompareFuncNames);
  }));
  SHADER_TRY(blend, optional_field<BlendParameters>(record, "blend", parse_blend));
  SHADER_TRY(stencil_op, parse_record_field<StencilOp>(record, "stencil_op", parse_stencil_op));
  SHADER_TRY(scissor_box, optional_field<ScissorBox>(record, "scissor_box", parse_scissor_box));
  out.cull_face = cull_face;
  out.color_write = color_write;
  out.depth_write = depth_write;
  out.stencil_test = stencil_test;
  out.depth_test = depth_test;
  out.blend = blend;
  out.stencil_op = stencil_op;
  out.scissor_box = scissor_box;
  return out;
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
    SHADER_TRY(draw, parse_draw_parameters(*draw_field));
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
    SHADER_TRY(resource, parse_resource(item));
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

std::string_view ShaderPropertyKind::variant_name() const { return shader_cpp::kPropertyKindNames[value.index()]; }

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
    if (resource.name == resource_name) return &resource;
  return nullptr;
}

const ShaderProperty* ShaderDefinition::find_property(std::string_view group, std::string_view property) const {
  const ShaderResourceDefinition* resource = find_resource(group);
  if (resource == nullptr || resource->kind.as_property_group() == nullptr) return nullptr;
  for (const ShaderProperty& candidate : resource->kind.as_property_group()->properties)
    if (candidate.name == property) return &candidate;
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
