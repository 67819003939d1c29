// The text form of render state and shader resources in shader definitions. Reading walks a
// record's fields in text order: known fields are read with their own reader (a repeated one is
// refused at once), unknown ones are skipped with their value; then the required fields are
// checked in written order. Writing gives every field, records without names.
#include <array>
#include <cstring>
#include <initializer_list>
#include <span>

#include <fmt/format.h>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/notation/traits.hpp"
#include "torvu-graphics/draw_parameters.hpp"
#include "torvu-graphics/gpu_program.hpp"
#include "torvu-graphics/uniform.hpp"

namespace torvu {

namespace text_form_cpp {

// Reading and writing share one error type, so the TRY macros can pass a failure up from either.
template <class T>
using Parsed = std::expected<T, NotationError>;
using Written = std::expected<NotationValue, NotationError>;

// The error takes the position of the value it concerns, so callers pass the innermost value they
// can blame.
NotationError error_at(const NotationValue& value, NotationErrorCode code, std::string message) {
  return NotationError(code, std::move(message), value.position());
}

// Expands to several statements and declares both `var` and `var_result` in the surrounding scope.
// It therefore needs a braced block, and two uses in one scope need different names. The
// expression is evaluated once, and its value is moved out.
#define TEXT_FORM_TRY(var, expr)                                                \
  auto var##_result = (expr);                                                   \
  if (!var##_result) return std::unexpected(std::move(var##_result.error()));   \
  auto var = std::move(*var##_result)
// For results without a value. The loop body gives `try_result` its own scope, so uses can follow
// one another. Inside a lambda the return leaves the lambda only, and the enclosing read_fields
// call then passes the error on.
#define TEXT_FORM_TRY_VOID(expr)                                         \
  do {                                                                   \
    auto try_result = (expr);                                            \
    if (!try_result) return std::unexpected(std::move(try_result.error())); \
  } while (false)

// A parenthesised record (or the fields of a variant): `(a: 1)`, `Name(a: 1)`, `()`, `Name()`.
bool is_record_like(const NotationValue& value) {
  // Empty parentheses have no field that would make them a Record, so an empty Tuple and a
  // nameless Unit are accepted too. A Unit with a name, such as `Back`, is a bare variant and is
  // refused.
  return value.is(NotationKind::Record) || (value.is(NotationKind::Tuple) && value.empty()) ||
         (value.is(NotationKind::Unit) && value.name().empty());
}

// The lambdas given as `read` are temporaries of the read_fields call and capture the object being
// filled by reference, so a FieldReader must not be kept after that call.
struct FieldReader {
  std::string_view name;
  bool required;
  FunctionRef<Parsed<void>(const NotationValue&)> read;
};

// `type_name`: the record's name, checked against a name written before the parenthesis; empty
// for the fields of a variant, whose name is the variant itself.
Parsed<void> read_fields(const NotationValue& value, std::string_view type_name, std::string_view owner,
                         std::initializer_list<FieldReader> fields) {
  // The name is optional in the text: `(...)` and `StencilFunc(...)` both pass for a StencilFunc,
  // but `ColorMask(...)` does not. This runs before the shape check, so a wrong name is reported
  // as such even when the shape is wrong too.
  if (!type_name.empty() && !value.name().empty() && value.name() != type_name) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongRecordName,
                                    fmt::format("expected the record `{}`, found `{}`", type_name, value.name())));
  }
  if (!is_record_like(value)) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind,
                                    fmt::format("expected a record of `{}` in parentheses", owner)));
  }
  // One flag per entry of `fields`, by position. The longest list in use, that of DrawParameters,
  // has eight entries and fills the array exactly, so a longer list needs a larger array here.
  std::array<bool, 8> seen{};
  // The other accepted shapes hold no fields and go straight to the check for required ones.
  if (value.is(NotationKind::Record)) {
    for (usize i = 0; i < value.size(); ++i) {
      usize index = 0;
      for (const FieldReader& field : fields) {
        if (field.name == value.field_name(i)) {
          // Tested before the reader runs, so a second value never overwrites the first. The error
          // uses the position of the repeated field rather than that of the record.
          if (seen[index]) {
            return std::unexpected(NotationError(NotationErrorCode::DuplicateField,
                                                 fmt::format("duplicate field `{}` in `{}`", field.name, owner),
                                                 value.field_position(i)));
          }
          seen[index] = true;
          TEXT_FORM_TRY_VOID(field.read(value.field_value(i)));
          break;
        }
        // Counts the entries passed over, so that `index` names the flag of the matching one. A
        // name that matches no entry sets no flag, and its value is not looked at.
        ++index;
      }
    }
  }
  // A missing field has no position of its own, so the record's is used. The first gap in list
  // order is reported: for a ColorMask written `(blue: true)` the flags are false, false, true,
  // false, and the error names `red`.
  usize index = 0;
  for (const FieldReader& field : fields) {
    if (field.required && !seen[index]) {
      return std::unexpected(error_at(value, NotationErrorCode::MissingField,
                                      fmt::format("missing field `{}` in `{}`", field.name, owner)));
    }
    ++index;
  }
  return {};
}

// Returns the position of the name in `names`, which the caller casts to its enum. The comparison
// is exact, including upper and lower case.
template <usize N>
Parsed<usize> read_enum(const NotationValue& value, std::string_view type_name,
                        const std::array<std::string_view, N>& names) {
  // Only a bare name qualifies. A number, a list or a name with fields skips the search and ends
  // as WrongKind below.
  if (value.is(NotationKind::Unit) && !value.name().empty()) {
    for (usize i = 0; i < N; ++i) {
      if (names[i] == value.name()) return i;
    }
  }
  // Built only once the search has failed, so a good value does not pay for it. For CullFace it
  // becomes "`Back`, `Front`"; the separator is left out while the string is still empty.
  std::string accepted;
  for (const auto name : names) accepted += fmt::format("{}`{}`", accepted.empty() ? "" : ", ", name);
  // Separates text of the wrong shape from a well-formed name that is not in the table, since the
  // two get different error codes.
  if (!(value.is(NotationKind::Unit) && !value.name().empty())) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind,
                                    fmt::format("expected a value of `{}`: one of {}", type_name, accepted)));
  }
  return std::unexpected(error_at(
      value, NotationErrorCode::UnknownVariant,
      fmt::format("unknown variant `{}` of `{}`, expected one of {}", value.name(), type_name, accepted)));
}

// The type of `out` selects the reader, so a field's declared type decides how its text is read.
// `out` is assigned only on success and otherwise keeps its earlier value.
template <class T>
Parsed<void> read_into(const NotationValue& value, T& out) {
  auto read = from_notation<T>(value);
  if (!read) return std::unexpected(std::move(read.error()));
  out = std::move(*read);
  return {};
}

// Vectors and matrices: a parenthesised tuple of exactly `count` numbers.
Parsed<void> read_floats(const NotationValue& value, f32* out, usize count) {
  // A name in front of the parentheses is refused as well, so a vector is written `(1.0, 2.0,
  // 3.0)` and nothing else. Checking the size first keeps the loop within both the items and the
  // `count` floats behind `out`.
  if (!value.is(NotationKind::Tuple) || value.size() != count || !value.name().empty()) {
    return std::unexpected(
        error_at(value, NotationErrorCode::WrongKind, fmt::format("expected a tuple of {} numbers", count)));
  }
  for (usize i = 0; i < count; ++i) {
    // A failure here leaves the earlier floats already written, so callers should pass a buffer
    // they can throw away.
    TEXT_FORM_TRY(f, from_notation<f32>(value.items()[i]));
    out[i] = f;
  }
  return {};
}

// Reads one property value: the four scalar types through their own traits, any other type as a
// tuple of floats.
template <class T>
Parsed<T> read_element(const NotationValue& value) {
  if constexpr (std::is_same_v<T, f32> || std::is_same_v<T, i32> || std::is_same_v<T, u32> ||
                std::is_same_v<T, bool>) {
    return from_notation<T>(value);
  } else {
    // The tuple length follows from the size of the type: 12 bytes give 3 numbers and 64 bytes
    // give 16. This holds only for types made of f32 without padding, because padding would be
    // counted as further numbers.
    constexpr usize count = sizeof(T) / sizeof(f32);
    std::array<f32, count> floats{};
    TEXT_FORM_TRY_VOID(read_floats(value, floats.data(), count));
    T out{};
    // The numbers land in the memory order of T, so a matrix is written in the order it is stored.
    // Copying bytes avoids reading floats through a pointer of another type, and the cast marks
    // the copy into a class object as intended.
    std::memcpy(static_cast<void*>(&out), floats.data(), sizeof(T));
    return out;
  }
}

template <class T>
Parsed<void> read_list(const NotationValue& value, std::vector<T>& out) {
  if (!value.is(NotationKind::List)) return std::unexpected(notation_wrong_kind(value, "a list"));
  // Drops whatever the list held before, so the result has the items of the text alone. An empty
  // list is accepted.
  out.clear();
  for (const NotationValue& item : value.items()) {
    // The first bad item ends the read, with `out` holding the items before it. The caller gives
    // up the whole object in that case.
    TEXT_FORM_TRY(element, read_element<T>(item));
    out.push_back(std::move(element));
  }
  return {};
}

// The mirror of read_element. Both must use the same list of scalar types and the same float
// count, or written text could not be read back.
template <class T>
Written write_element(const T& value) {
  if constexpr (std::is_same_v<T, f32> || std::is_same_v<T, i32> || std::is_same_v<T, u32> ||
                std::is_same_v<T, bool>) {
    return to_notation(value);
  } else {
    constexpr usize count = sizeof(T) / sizeof(f32);
    std::array<f32, count> floats{};
    std::memcpy(floats.data(), static_cast<const void*>(&value), sizeof(T));
    // The tuple stays nameless because read_floats refuses one with a name.
    NotationValue tuple = NotationValue::tuple();
    for (f32 f : floats) tuple.push(NotationValue::floating(f));
    return tuple;
  }
}

template <class T>
Written write_list(const std::vector<T>& values) {
  NotationValue list = NotationValue::list();
  for (const T& v : values) {
    // One failed item discards the whole list; a shortened one is never returned.
    TEXT_FORM_TRY(item, write_element(v));
    list.push(std::move(item));
  }
  return list;
}

// A record without its name, fields in the order given.
class RecordOut {
 public:
  // The first failed conversion is kept in `error_`, and later calls do nothing. A chain of fields
  // therefore needs no checks between its calls, and finish() reports the first failure.
  template <class T>
  RecordOut& field(std::string_view name, const T& value) {
    if (error_) return *this;
    auto written = to_notation(value);
    if (!written) {
      error_.emplace(std::move(written.error()));
      return *this;
    }
    record_.add_field(std::string(name), std::move(*written));
    return *this;
  }
  // Takes a value that is already converted. It does not look at `error_`, because finish() drops
  // the record anyway once an error is held.
  RecordOut& raw(std::string_view name, NotationValue value) {
    record_.add_field(std::string(name), std::move(value));
    return *this;
  }
  // Takes a conversion that may have failed and keeps its error like field() does. The last line
  // passes a plain NotationValue, which selects the overload above.
  RecordOut& raw(std::string_view name, Written value) {
    if (error_) return *this;
    if (!value) {
      error_.emplace(std::move(value.error()));
      return *this;
    }
    return raw(name, std::move(*value));
  }
  // Moves the record or the error out, so it is called once, at the end of the chain. The result
  // is returned by value because the chain usually runs on a temporary RecordOut that dies with
  // the statement.
  Written finish(std::string_view variant = {}) {
    if (error_) return std::unexpected(std::move(*error_));
    // Only the cases of a variant get a name, which the reader needs to tell them apart. A plain
    // record is recognised by the place it stands in.
    if (!variant.empty()) record_.set_name(std::string(variant), NotationNameRole::Variant);
    // The explicit move matters: `record_` is a member, so a plain return would copy it.
    return std::move(record_);
  }

 private:
  NotationValue record_ = NotationValue::record();
  std::optional<NotationError> error_;
};

// In the enum tables, a name's position must equal the numeric value of its enumerator, since the
// conversions cast between the two without a further check. A new enumerator needs its name at the
// matching place, or it will be written under the wrong name.
constexpr std::array<std::string_view, 2> kCullFaceNames{"Back", "Front"};
constexpr std::array<std::string_view, 8> kCompareFuncNames{"Never",   "Less",     "Equal",          "LessOrEqual",
                                                            "Greater", "NotEqual", "GreaterOrEqual", "Always"};
constexpr std::array<std::string_view, 8> kStencilActionNames{"Keep",     "Zero", "Replace",  "Incr",
                                                              "IncrWrap", "Decr", "DecrWrap", "Invert"};
constexpr std::array<std::string_view, 19> kBlendFactorNames{
    "Zero",          "One",           "SrcColor",          "OneMinusSrcColor",      "DstColor",
    "OneMinusDstColor", "SrcAlpha",   "OneMinusSrcAlpha",  "DstAlpha",              "OneMinusDstAlpha",
    "ConstantColor", "OneMinusConstantColor", "ConstantAlpha", "OneMinusConstantAlpha", "SrcAlphaSaturate",
    "Src1Color",     "OneMinusSrc1Color", "Src1Alpha",     "OneMinusSrc1Alpha"};
constexpr std::array<std::string_view, 5> kBlendModeNames{"Add", "Subtract", "ReverseSubtract", "Min", "Max"};
constexpr std::array<std::string_view, 9> kSamplerKindNames{"Sampler1D",  "Sampler2D",  "Sampler3D",  "SamplerCube",
                                                            "USampler1D", "USampler2D", "USampler3D", "USamplerCube",
                                                            "Sampler2DArray"};
constexpr std::array<std::string_view, 4> kSamplerFallbackNames{"White", "Normal", "Black", "Volume"};
// The reader of ShaderResourceKind tests for index 0 directly, so "Texture" has to stay first.
constexpr std::array<std::string_view, 2> kResourceKindNames{"Texture", "PropertyGroup"};
// The order must be that of the alternatives of ShaderPropertyKind::Value, because one index
// selects both the name and the type to build. Index 3, for example, is "IntArray" and the fourth
// alternative.
constexpr std::array<std::string_view, 20> kPropertyKindNames{
    "Float",        "FloatArray", "Int",          "IntArray", "UInt",         "UIntArray",   "Bool",
    "Vector2",      "Vector2Array", "Vector3",    "Vector3Array", "Vector4",  "Vector4Array", "Matrix2",
    "Matrix2Array", "Matrix3",    "Matrix3Array", "Matrix4",  "Matrix4Array", "Color"};

// Recognises the array cases by their `max_len` member, so a new array case is picked up by the
// reader and the writer without being listed.
template <class Case>
concept ArrayCase = requires(Case c) { c.max_len; };

template <class Case>
Parsed<ShaderPropertyKind> read_property_case(const NotationValue& value, std::string_view variant) {
  // Starts from the case's own defaults, which remain for the optional fields left out of the
  // text.
  Case c{};
  // Color needs its own branch because it holds four channels and no `value`. The channels are
  // optional one by one, so `Color()` is accepted and keeps the defaults.
  if constexpr (std::is_same_v<Case, ShaderPropertyKind::Color>) {
    TEXT_FORM_TRY_VOID(read_fields(
        value, {}, variant,
        {{"r", false, [&](const NotationValue& v) { return read_into(v, c.r); }},
         {"g", false, [&](const NotationValue& v) { return read_into(v, c.g); }},
         {"b", false, [&](const NotationValue& v) { return read_into(v, c.b); }},
         {"a", false, [&](const NotationValue& v) { return read_into(v, c.a); }}}));
  } else if constexpr (ArrayCase<Case>) {
    // An array has to give both its list and its `max_len`; neither is derived from the other. The
    // empty type name turns off the name check in read_fields, as the name here is the variant's.
    TEXT_FORM_TRY_VOID(read_fields(value, {}, variant,
                                   {{"value", true, [&](const NotationValue& v) { return read_list(v, c.value); }},
                                    {"max_len", true, [&](const NotationValue& v) -> Parsed<void> {
                                       // The text carries the length as a u64, and the writer
                                       // casts to the same type, so the form does not depend on
                                       // the width of usize.
                                       u64 max_len = 0;
                                       TEXT_FORM_TRY_VOID(read_into(v, max_len));
                                       c.max_len = static_cast<usize>(max_len);
                                       return Parsed<void>{};
                                     }}}));
  } else {
    // The lambda states its return type because the macro returns an unexpected error while the
    // last line returns a Parsed<void>, and the compiler could not deduce one type from both.
    TEXT_FORM_TRY_VOID(read_fields(value, {}, variant, {{"value", false, [&](const NotationValue& v) -> Parsed<void> {
                                                           // The declared type of `c.value` selects the scalar
                                                           // or the tuple branch of read_element.
                                                           TEXT_FORM_TRY(read, read_element<decltype(c.value)>(v));
                                                           c.value = read;
                                                           return Parsed<void>{};
                                                         }}}));
  }
  return ShaderPropertyKind(std::move(c));
}

template <usize... I>
Parsed<ShaderPropertyKind> read_property_index(const NotationValue& value, usize index,
                                               std::index_sequence<I...>) {
  // This error is returned only if `index` matches no I. The fold below stops at the first match:
  // for index 7 the comparisons with 0 to 6 give false, then Vector2 is read. The comma makes that
  // step true even when the read fails, so its error is kept and no other case is tried.
  Parsed<ShaderPropertyKind> out = std::unexpected(NotationError(NotationErrorCode::InvalidValue, "unreachable"));
  ((index == I ? (out = read_property_case<std::variant_alternative_t<I, ShaderPropertyKind::Value>>(
                      value, kPropertyKindNames[I]),
                  true)
               : false) ||
   ...);
  return out;
}

// The variant name alone, as a unit, for the enumeration check of a variant with fields.
Parsed<usize> variant_index(const NotationValue& value, std::string_view type_name,
                            std::span<const std::string_view> names) {
  // Unlike read_enum, this looks at the name alone and accepts any kind of value, because the
  // fields that follow are checked later. A bare name therefore passes too.
  for (usize i = 0; i < names.size(); ++i) {
    if (!value.name().empty() && names[i] == value.name()) return i;
  }
  std::string accepted;
  for (const auto name : names) accepted += fmt::format("{}`{}`", accepted.empty() ? "" : ", ", name);
  // A value without a name, such as `(value: 1.0)`, does not say which case it means, so its shape
  // is blamed and not its name.
  if (value.name().empty()) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind,
                                    fmt::format("expected a value of `{}`: one of {}", type_name, accepted)));
  }
  return std::unexpected(error_at(
      value, NotationErrorCode::UnknownVariant,
      fmt::format("unknown variant `{}` of `{}`, expected one of {}", value.name(), type_name, accepted)));
}

// Catches the bare name that variant_index lets through: `Float` is a Unit and is refused here,
// with a message that names the variant.
Parsed<void> require_parentheses(const NotationValue& value, std::string_view variant) {
  if (value.is(NotationKind::Unit)) {
    return std::unexpected(error_at(value, NotationErrorCode::WrongKind,
                                    fmt::format("expected a record-like value: `{}` takes its fields in parentheses",
                                                variant)));
  }
  return {};
}

}  // namespace text_form_cpp

using text_form_cpp::Parsed;
using text_form_cpp::read_enum;
using text_form_cpp::read_fields;
using text_form_cpp::read_into;
using text_form_cpp::RecordOut;
using text_form_cpp::Written;

// Defines both directions for one enum from one table. Writing uses the enumerator's value as an
// index, and reading casts the found index back: for CullFace, value 1 is written as `Front` and
// `Front` is read as 1. The enum's own name, as spelled in the macro argument, appears in the
// error messages.
#define TORVU_GRAPHICS_ENUM_NOTATION(E, names)                                           \
  Written NotationTraits<E>::to(const E& value) {                                        \
    return NotationValue::variant(std::string(names[static_cast<usize>(value)]));        \
  }                                                                                      \
  Parsed<E> NotationTraits<E>::from(const NotationValue& value) {                        \
    auto index = read_enum(value, #E, names);                                            \
    if (!index) return std::unexpected(std::move(index.error()));                        \
    return static_cast<E>(*index);                                                       \
  }
TORVU_GRAPHICS_ENUM_NOTATION(CullFace, text_form_cpp::kCullFaceNames)
TORVU_GRAPHICS_ENUM_NOTATION(CompareFunc, text_form_cpp::kCompareFuncNames)
TORVU_GRAPHICS_ENUM_NOTATION(StencilAction, text_form_cpp::kStencilActionNames)
TORVU_GRAPHICS_ENUM_NOTATION(BlendFactor, text_form_cpp::kBlendFactorNames)
TORVU_GRAPHICS_ENUM_NOTATION(BlendMode, text_form_cpp::kBlendModeNames)
TORVU_GRAPHICS_ENUM_NOTATION(SamplerKind, text_form_cpp::kSamplerKindNames)
TORVU_GRAPHICS_ENUM_NOTATION(SamplerFallback, text_form_cpp::kSamplerFallbackNames)
#undef TORVU_GRAPHICS_ENUM_NOTATION

// ---- Render state ------------------------------------------------------------------------------

Written NotationTraits<ColorMask>::to(const ColorMask& v) {
  // The keys are repeated as strings in the writer and the reader of each type. Both must change
  // together, and existing shader definitions with them.
  return RecordOut().field("red", v.red).field("green", v.green).field("blue", v.blue).field("alpha", v.alpha).finish();
}
// With every channel required, no default of ColorMask can reach a successful result.
Parsed<ColorMask> NotationTraits<ColorMask>::from(const NotationValue& value) {
  ColorMask out;
  TEXT_FORM_TRY_VOID(read_fields(value, "ColorMask", "ColorMask",
                                 {{"red", true, [&](const NotationValue& v) { return read_into(v, out.red); }},
                                  {"green", true, [&](const NotationValue& v) { return read_into(v, out.green); }},
                                  {"blue", true, [&](const NotationValue& v) { return read_into(v, out.blue); }},
                                  {"alpha", true, [&](const NotationValue& v) { return read_into(v, out.alpha); }}}));
  return out;
}

Written NotationTraits<StencilFunc>::to(const StencilFunc& v) {
  return RecordOut().field("func", v.func).field("ref_value", v.ref_value).field("mask", v.mask).finish();
}
// The comparison goes through the enum table: `Always` is found at index 7 of kCompareFuncNames
// and cast to a CompareFunc. The two numbers beside it have to be written as well.
Parsed<StencilFunc> NotationTraits<StencilFunc>::from(const NotationValue& value) {
  StencilFunc out;
  TEXT_FORM_TRY_VOID(
      read_fields(value, "StencilFunc", "StencilFunc",
                  {{"func", true, [&](const NotationValue& v) { return read_into(v, out.func); }},
                   {"ref_value", true, [&](const NotationValue& v) { return read_into(v, out.ref_value); }},
                   {"mask", true, [&](const NotationValue& v) { return read_into(v, out.mask); }}}));
  return out;
}

Written NotationTraits<StencilOp>::to(const StencilOp& v) {
  return RecordOut()
      .field("fail", v.fail)
      .field("zfail", v.zfail)
      .field("zpass", v.zpass)
      .field("write_mask", v.write_mask)
      .finish();
}
// The write mask is required along with the three actions, so a definition cannot leave it to a
// default.
Parsed<StencilOp> NotationTraits<StencilOp>::from(const NotationValue& value) {
  StencilOp out;
  TEXT_FORM_TRY_VOID(
      read_fields(value, "StencilOp", "StencilOp",
                  {{"fail", true, [&](const NotationValue& v) { return read_into(v, out.fail); }},
                   {"zfail", true, [&](const NotationValue& v) { return read_into(v, out.zfail); }},
                   {"zpass", true, [&](const NotationValue& v) { return read_into(v, out.zpass); }},
                   {"write_mask", true, [&](const NotationValue& v) { return read_into(v, out.write_mask); }}}));
  return out;
}

Written NotationTraits<ScissorBox>::to(const ScissorBox& v) {
  return RecordOut().field("x", v.x).field("y", v.y).field("width", v.width).field("height", v.height).finish();
}
// Checks only that the four keys are present; which numbers are accepted is up to the readers of
// the field types.
Parsed<ScissorBox> NotationTraits<ScissorBox>::from(const NotationValue& value) {
  ScissorBox out;
  TEXT_FORM_TRY_VOID(read_fields(value, "ScissorBox", "ScissorBox",
                                 {{"x", true, [&](const NotationValue& v) { return read_into(v, out.x); }},
                                  {"y", true, [&](const NotationValue& v) { return read_into(v, out.y); }},
                                  {"width", true, [&](const NotationValue& v) { return read_into(v, out.width); }},
                                  {"height", true, [&](const NotationValue& v) { return read_into(v, out.height); }}}));
  return out;
}

Written NotationTraits<BlendFunc>::to(const BlendFunc& v) {
  return RecordOut()
      .field("sfactor", v.sfactor)
      .field("dfactor", v.dfactor)
      .field("alpha_sfactor", v.alpha_sfactor)
      .field("alpha_dfactor", v.alpha_dfactor)
      .finish();
}
// The alpha factors are not copied from the colour ones when left out. `(sfactor: One, dfactor:
// Zero)` sets the first two flags, and the check then stops at `alpha_sfactor` as missing.
Parsed<BlendFunc> NotationTraits<BlendFunc>::from(const NotationValue& value) {
  BlendFunc out;
  TEXT_FORM_TRY_VOID(read_fields(
      value, "BlendFunc", "BlendFunc",
      {{"sfactor", true, [&](const NotationValue& v) { return read_into(v, out.sfactor); }},
       {"dfactor", true, [&](const NotationValue& v) { return read_into(v, out.dfactor); }},
       {"alpha_sfactor", true, [&](const NotationValue& v) { return read_into(v, out.alpha_sfactor); }},
       {"alpha_dfactor", true, [&](const NotationValue& v) { return read_into(v, out.alpha_dfactor); }}}));
  return out;
}

Written NotationTraits<BlendEquation>::to(const BlendEquation& v) {
  return RecordOut().field("rgb", v.rgb).field("alpha", v.alpha).finish();
}
// As with the factors, the alpha equation is never taken from `rgb`: `(rgb: Add)` alone is
// refused.
Parsed<BlendEquation> NotationTraits<BlendEquation>::from(const NotationValue& value) {
  BlendEquation out;
  TEXT_FORM_TRY_VOID(read_fields(value, "BlendEquation", "BlendEquation",
                                 {{"rgb", true, [&](const NotationValue& v) { return read_into(v, out.rgb); }},
                                  {"alpha", true, [&](const NotationValue& v) { return read_into(v, out.alpha); }}}));
  return out;
}

Written NotationTraits<BlendParameters>::to(const BlendParameters& v) {
  return RecordOut().field("func", v.func).field("equation", v.equation).finish();
}
// The nested records are read by their own traits. A field missing inside `func` is reported with
// the name and position of that inner record, and the error passes through here unchanged.
Parsed<BlendParameters> NotationTraits<BlendParameters>::from(const NotationValue& value) {
  BlendParameters out;
  TEXT_FORM_TRY_VOID(
      read_fields(value, "BlendParameters", "BlendParameters",
                  {{"func", true, [&](const NotationValue& v) { return read_into(v, out.func); }},
                   {"equation", true, [&](const NotationValue& v) { return read_into(v, out.equation); }}}));
  return out;
}

// Nested values are converted by their own traits, so the result is a record of unnamed records.
// If one fails, its error replaces the whole result.
Written NotationTraits<DrawParameters>::to(const DrawParameters& v) {
  return RecordOut()
      .field("cull_face", v.cull_face)
      .field("color_write", v.color_write)
      .field("depth_write", v.depth_write)
      .field("stencil_test", v.stencil_test)
      .field("depth_test", v.depth_test)
      .field("blend", v.blend)
      .field("stencil_op", v.stencil_op)
      .field("scissor_box", v.scissor_box)
      .finish();
}
// The optional fields left out are absent, not the defaults of `DrawParameters{}`.
Parsed<DrawParameters> NotationTraits<DrawParameters>::from(const NotationValue& value) {
  DrawParameters out;
  // Has to happen before read_fields, which calls no reader for a field that is left out, so
  // whatever `out` holds at that point is the result. A further optional field whose default is
  // not empty would need the same reset.
  out.cull_face.reset();
  out.depth_test.reset();
  TEXT_FORM_TRY_VOID(read_fields(
      value, "DrawParameters", "DrawParameters",
      {{"cull_face", false, [&](const NotationValue& v) { return read_into(v, out.cull_face); }},
       {"color_write", true, [&](const NotationValue& v) { return read_into(v, out.color_write); }},
       {"depth_write", true, [&](const NotationValue& v) { return read_into(v, out.depth_write); }},
       {"stencil_test", false, [&](const NotationValue& v) { return read_into(v, out.stencil_test); }},
       {"depth_test", false, [&](const NotationValue& v) { return read_into(v, out.depth_test); }},
       {"blend", false, [&](const NotationValue& v) { return read_into(v, out.blend); }},
       {"stencil_op", true, [&](const NotationValue& v) { return read_into(v, out.stencil_op); }},
       {"scissor_box", false, [&](const NotationValue& v) { return read_into(v, out.scissor_box); }}}));
  return out;
}

// ---- Shader resources --------------------------------------------------------------------------

Written NotationTraits<ShaderPropertyKind>::to(const ShaderPropertyKind& kind) {
  // The name must be spelled as in kPropertyKindNames, because that table is what the reader
  // searches.
  const std::string_view variant = kind.variant_name();
  return std::visit(
      [&](const auto& c) -> Written {
        using C = std::decay_t<decltype(c)>;
        RecordOut out;
        // The branches match those of read_property_case one for one, so each case is read back by
        // the branch that mirrors its writer.
        if constexpr (std::is_same_v<C, ShaderPropertyKind::Color>) {
          out.field("r", c.r).field("g", c.g).field("b", c.b).field("a", c.a);
        } else if constexpr (text_form_cpp::ArrayCase<C>) {
          // If an item of the list fails, raw() keeps the error and the field() call after it does
          // nothing.
          out.raw("value", text_form_cpp::write_list(c.value)).field("max_len", static_cast<u64>(c.max_len));
        } else {
          out.raw("value", text_form_cpp::write_element(c.value));
        }
        // Adds the name of the case, giving text such as `Vector2(value: (1.0, 2.0))`.
        return out.finish(variant);
      },
      kind.value);
}

Parsed<ShaderPropertyKind> NotationTraits<ShaderPropertyKind>::from(const NotationValue& value) {
  // Three steps in a fixed order: the name gives an index, the parentheses are required, and the
  // index selects the case to read. The later steps use the index without checking it, so it has
  // to be valid first.
  TEXT_FORM_TRY(index, text_form_cpp::variant_index(value, "ShaderPropertyKind", text_form_cpp::kPropertyKindNames));
  TEXT_FORM_TRY_VOID(text_form_cpp::require_parentheses(value, text_form_cpp::kPropertyKindNames[index]));
  // The name table and kVariantCount must have the same length, so that each index found in the
  // table has a case to read.
  return text_form_cpp::read_property_index(value, index,
                                            std::make_index_sequence<ShaderPropertyKind::kVariantCount>());
}

Written NotationTraits<ShaderProperty>::to(const ShaderProperty& v) {
  // The name is copied into a std::string so that it is written as ordinary text, the type the
  // reader asks for.
  return RecordOut().field("name", std::string(v.name.as_str())).field("kind", v.kind).finish();
}
Parsed<ShaderProperty> NotationTraits<ShaderProperty>::from(const NotationValue& value) {
  ShaderProperty out;
  TEXT_FORM_TRY_VOID(read_fields(value, "ShaderProperty", "ShaderProperty",
                                 {{"name", true,
                                   [&](const NotationValue& v) -> Parsed<void> {
                                     // Read as a std::string and then moved into the
                                     // ImmutableString, so `out.name` changes only after the text
                                     // has been accepted.
                                     TEXT_FORM_TRY(text, from_notation<std::string>(v));
                                     out.name = ImmutableString(std::move(text));
                                     return Parsed<void>{};
                                   }},
                                  {"kind", true, [&](const NotationValue& v) { return read_into(v, out.kind); }}}));
  return out;
}

Written NotationTraits<ShaderResourceKind>::to(const ShaderResourceKind& kind) {
  if (const auto* texture = kind.as_texture()) {
    return RecordOut().field("kind", texture->kind).field("fallback", texture->fallback).finish("Texture");
  }
  // Dereferenced without a check because a kind that is not a texture is taken to be a property
  // group. A third kind would need its own branch above this line.
  const auto& group = *kind.as_property_group();
  NotationValue list = NotationValue::list();
  for (const ShaderProperty& property : group.properties) {
    TEXT_FORM_TRY(item, to_notation(property));
    list.push(std::move(item));
  }
  // A group is written by position, as `PropertyGroup([...])`: the list becomes the single item of
  // the variant and has no field name. The reader insists on that shape.
  std::vector<NotationValue> items;
  items.push_back(std::move(list));
  return NotationValue::variant("PropertyGroup", std::move(items));
}

Parsed<ShaderResourceKind> NotationTraits<ShaderResourceKind>::from(const NotationValue& value) {
  TEXT_FORM_TRY(index, text_form_cpp::variant_index(value, "ShaderResourceKind", text_form_cpp::kResourceKindNames));
  TEXT_FORM_TRY_VOID(text_form_cpp::require_parentheses(value, text_form_cpp::kResourceKindNames[index]));
  // Index 0 is "Texture" in kResourceKindNames; what remains below is the property group.
  if (index == 0) {
    ShaderResourceKind::Texture texture;
    TEXT_FORM_TRY_VOID(
        read_fields(value, {}, "Texture",
                    {{"kind", true, [&](const NotationValue& v) { return read_into(v, texture.kind); }},
                     {"fallback", true, [&](const NotationValue& v) { return read_into(v, texture.fallback); }}}));
    return ShaderResourceKind(texture);
  }
  // The order of the tests matters, as the first item may be touched only once the size is known
  // to be 1. `PropertyGroup()` fails on its size, while `PropertyGroup([])` passes and gives a
  // group without properties.
  if (!value.is(NotationKind::Tuple) || value.size() != 1 || !value.items()[0].is(NotationKind::List)) {
    return std::unexpected(text_form_cpp::error_at(value, NotationErrorCode::WrongKind,
                                                   "expected `PropertyGroup([...])`: a list of properties"));
  }
  ShaderResourceKind::PropertyGroup group;
  // Keeps the order of the text, which matters because std140 offsets depend on the order of the
  // members. The first property that cannot be read ends the whole read.
  for (const NotationValue& item : value.items()[0].items()) {
    TEXT_FORM_TRY(property, from_notation<ShaderProperty>(item));
    group.properties.push_back(std::move(property));
  }
  return ShaderResourceKind(std::move(group));
}

Written NotationTraits<ShaderResourceDefinition>::to(const ShaderResourceDefinition& v) {
  return RecordOut()
      .field("name", std::string(v.name.as_str()))
      .field("kind", v.kind)
      .field("binding", v.binding)
      .finish();
}
// Reads the three fields first and then checks the size of a group, which needs the complete
// property list and, for its message, the name. A texture has no group and skips that check.
Parsed<ShaderResourceDefinition> NotationTraits<ShaderResourceDefinition>::from(const NotationValue& value) {
  ShaderResourceDefinition out;
  TEXT_FORM_TRY_VOID(read_fields(value, "ShaderResourceDefinition", "ShaderResourceDefinition",
                                 {{"name", true,
                                   [&](const NotationValue& v) -> Parsed<void> {
                                     TEXT_FORM_TRY(text, from_notation<std::string>(v));
                                     out.name = ImmutableString(std::move(text));
                                     return Parsed<void>{};
                                   }},
                                  {"kind", true, [&](const NotationValue& v) { return read_into(v, out.kind); }},
                                  {"binding", true, [&](const NotationValue& v) { return read_into(v, out.binding); }}}));
  // The renderer writes a group into a block of fixed size; a larger one could never be drawn.
  if (const auto* group = out.kind.as_property_group()) {
    // Measured by the std140 rules and not by adding up the values: std140 pads each element of a
    // float array to 16 bytes, so 64 floats take 1024 bytes and not 256.
    const usize size = property_group_std140_size(group->properties);
    // A group of exactly the maximum size is still accepted.
    if (size > kMaxPropertyGroupBytes) {
      return std::unexpected(text_form_cpp::error_at(
          value, NotationErrorCode::InvalidValue,
          fmt::format("the property group `{}` takes {} bytes as a uniform block, more than the {} a group may take",
                      out.name.as_str(), size, kMaxPropertyGroupBytes)));
    }
  }
  return out;
}

#undef TEXT_FORM_TRY
#undef TEXT_FORM_TRY_VOID

}  // namespace torvu
