/*
 * Converts between notation values and plain C++ types, and words the errors when a value does not
 * fit. Each `from` asks the value for one kind through its accessor and, when that gives nothing,
 * reports a wrong kind with the text from `describe`. The `to` functions check characters, text
 * and paths first, because the value factories they call accept them unchecked. Integers go
 * through the two range checks, which work on a separate sign and magnitude. Errors about a value
 * that was read carry its position; those raised in `to` have none to give.
 */
#include "torvu-core/notation/traits.hpp"

#include <fmt/format.h>

#include "notation/utf8.hpp"
#include "torvu-core/notation/writer.hpp"

namespace torvu {

namespace notation_traits_detail {

// Words the "found" half of a wrong-kind message. Names are included where the value has one, so
// that a misplaced `Name(1)` reads as `Name(...)` and not just as a tuple.
std::string describe(const NotationValue& value) {
  switch (value.kind()) {
    case NotationKind::Unit: return value.name().empty() ? "()" : fmt::format("the name `{}`", value.name());
    case NotationKind::Bool: return "a boolean";
    case NotationKind::Integer: return "an integer";
    case NotationKind::Float: return "a float";
    case NotationKind::Char: return "a character";
    case NotationKind::String: return "a string";
    case NotationKind::Option: return value.option_value() ? "Some(...)" : "None";
    case NotationKind::List: return "a list";
    case NotationKind::Map: return "a map";
    case NotationKind::Tuple: return value.name().empty() ? "a tuple" : fmt::format("`{}(...)`", value.name());
    case NotationKind::Record: return value.name().empty() ? "a record" : fmt::format("the record `{}`", value.name());
  }
  return "a value";
}

// Zero drops its sign, so a negative zero is shown as 0.
std::string integer_text(const NotationValue& value) {
  return fmt::format("{}{}", value.integer_negative() && value.integer_magnitude() != 0 ? "-" : "",
                     value.integer_magnitude());
}

// The type name is put together from the sign and the width: 300 read into 8 unsigned bits gives
// "integer 300 is out of range for u8".
NotationError out_of_range(const NotationValue& value, bool is_signed, usize bits) {
  return NotationError(NotationErrorCode::ValueOutOfRange,
                       fmt::format("integer {} is out of range for {}{}", integer_text(value), is_signed ? 'i' : 'u', bits),
                       value.position());
}

std::string name_list(std::span<const std::string_view> names) {
  std::string out;
  for (const std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += fmt::format("`{}`", name);
  }
  return out;
}

}  // namespace notation_traits_detail

NotationError notation_wrong_kind(const NotationValue& found, std::string_view expected) {
  return NotationError(NotationErrorCode::WrongKind,
                       fmt::format("expected {}, found {}", expected, notation_traits_detail::describe(found)),
                       found.position());
}

// Gives the position of the value's name in `names`, so the caller's list must be in the order by
// which it maps indices back to variants.
std::expected<usize, NotationError> notation_variant_index(const NotationValue& value,
                                                           std::span<const std::string_view> names) {
  const std::string& name = value.name();
  const auto known = std::find(names.begin(), names.end(), name);
  // Kinds that cannot have a name, such as strings and integers, return an empty one and stop here
  // too. Tested after the lookup, they would be reported as an unknown variant with an empty name.
  if (name.empty()) {
    return std::unexpected(
        notation_wrong_kind(value, fmt::format("one of {}", notation_traits_detail::name_list(names))));
  }
  if (known == names.end()) {
    return std::unexpected(NotationError(
        NotationErrorCode::UnknownVariant,
        fmt::format("unknown variant `{}`, expected one of {}", name, notation_traits_detail::name_list(names)),
        value.position()));
  }
  // A known name must stand alone. `Name(1)` and also `Name()` are tuples, so both are refused.
  if (!value.is(NotationKind::Unit)) {
    return std::unexpected(NotationError(NotationErrorCode::WrongKind,
                                         fmt::format("the variant `{}` takes no values", name), value.position()));
  }
  return static_cast<usize>(known - names.begin());
}

namespace notation_detail {

// Reads an integer between `min` and `max`. The result is an i64, so `max` must not exceed the
// largest i64 or the final cast would change the number.
std::expected<i64, NotationError> integer_in(const NotationValue& value, i64 min, u64 max, bool is_signed,
                                             usize bits) {
  if (!value.is(NotationKind::Integer)) return std::unexpected(notation_wrong_kind(value, "an integer"));
  const u64 magnitude = value.integer_magnitude();
  // A negative zero is left to the positive branch, where it passes as plain 0.
  if (value.integer_negative() && magnitude != 0) {
    // The subtraction turns `min` into its magnitude without signed overflow. For -128 the cast
    // wraps to 2^64 - 128 and the result is 128, so -128 passes and -129 fails. A `min` of 0 gives
    // 0, which refuses every negative number.
    if (magnitude > 0 - static_cast<u64>(min)) {
      return std::unexpected(notation_traits_detail::out_of_range(value, is_signed, bits));
    }
    // Negating while unsigned keeps the smallest i64 exact; its magnitude, 2^63, has no positive
    // i64 form.
    return static_cast<i64>(0 - magnitude);
  }
  if (magnitude > max) return std::unexpected(notation_traits_detail::out_of_range(value, is_signed, bits));
  return static_cast<i64>(magnitude);
}

// Covers the full u64 range, which the i64 result of `integer_in` cannot hold. A negative zero is
// accepted as 0.
std::expected<u64, NotationError> unsigned_in(const NotationValue& value, u64 max, usize bits) {
  if (!value.is(NotationKind::Integer)) return std::unexpected(notation_wrong_kind(value, "an integer"));
  const u64 magnitude = value.integer_magnitude();
  if ((value.integer_negative() && magnitude != 0) || magnitude > max) {
    return std::unexpected(notation_traits_detail::out_of_range(value, false, bits));
  }
  return magnitude;
}

NotationError unnamed_enum_value(i64 value) {
  return NotationError(NotationErrorCode::InvalidValue, fmt::format("the enumeration value {} has no name", value));
}

// The error points at the key passed in, so callers should pass the repeated key and not the first
// one.
NotationError duplicate_key(const NotationValue& key) {
  return NotationError(NotationErrorCode::DuplicateKey, "duplicate map key", key.position());
}

}  // namespace notation_detail

std::expected<bool, NotationError> NotationTraits<bool>::from(const NotationValue& value) {
  if (const auto v = value.as_bool()) return *v;
  return std::unexpected(notation_wrong_kind(value, "a boolean"));
}

// Integers are accepted as well, because `as_f32` converts them: `1` reads as 1.0.
std::expected<f32, NotationError> NotationTraits<f32>::from(const NotationValue& value) {
  if (const auto v = value.as_f32()) return *v;
  return std::unexpected(notation_wrong_kind(value, "a float"));
}

std::expected<f64, NotationError> NotationTraits<f64>::from(const NotationValue& value) {
  if (const auto v = value.as_f64()) return *v;
  return std::unexpected(notation_wrong_kind(value, "a float"));
}

// Refuses numbers above the last code point and the surrogates 0xD800 to 0xDFFF, which have no
// UTF-8 form.
std::expected<NotationValue, NotationError> NotationTraits<char32_t>::to(char32_t value) {
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::unexpected(NotationError(NotationErrorCode::InvalidText,
                                         fmt::format("{:#x} is not a Unicode character", static_cast<u32>(value))));
  }
  return NotationValue::character(value);
}

std::expected<char32_t, NotationError> NotationTraits<char32_t>::from(const NotationValue& value) {
  if (const auto v = value.as_char()) return *v;
  return std::unexpected(notation_wrong_kind(value, "a character"));
}

// Invalid UTF-8 is refused here, before a value exists, instead of later when the value is
// written.
std::expected<NotationValue, NotationError> NotationTraits<std::string>::to(const std::string& value) {
  if (notation_utf8::first_invalid(value) != notation_utf8::kValid) {
    return std::unexpected(NotationError(NotationErrorCode::InvalidText, "text contains invalid UTF-8 characters"));
  }
  return NotationValue::string(value);
}

std::expected<std::string, NotationError> NotationTraits<std::string>::from(const NotationValue& value) {
  if (const std::string* text = value.as_string()) return *text;
  return std::unexpected(notation_wrong_kind(value, "a string"));
}

std::expected<NotationValue, NotationError> NotationTraits<std::filesystem::path>::to(
    const std::filesystem::path& value) {
  // The native form is taken byte for byte. It binds to a `std::string` on platforms whose paths
  // are made of `char`.
  const std::string& text = value.native();
  if (notation_utf8::first_invalid(text) != notation_utf8::kValid) {
    return std::unexpected(NotationError(NotationErrorCode::InvalidPath, "path contains invalid UTF-8 characters"));
  }
  return NotationValue::string(text);
}

std::expected<std::filesystem::path, NotationError> NotationTraits<std::filesystem::path>::from(
    const NotationValue& value) {
  // The text becomes a path as it stands; nothing looks at the file system.
  if (const std::string* text = value.as_string()) return std::filesystem::path(*text);
  return std::unexpected(notation_wrong_kind(value, "a path string"));
}

// Fails in two ways: a value that is not a string is a wrong kind, while a string that does not
// parse is an invalid value, with the parser's reason added. The text is quoted so that control
// characters and stray bytes stay visible in the message.
std::expected<Uuid, NotationError> NotationTraits<Uuid>::from(const NotationValue& value) {
  const std::string* text = value.as_string();
  if (!text) return std::unexpected(notation_wrong_kind(value, "a UUID string"));
  auto uuid = Uuid::parse(*text);
  if (!uuid) {
    return std::unexpected(NotationError(NotationErrorCode::InvalidValue,
                                         fmt::format("{} is not a UUID: {}", notation_quoted(*text), uuid.error().to_string()),
                                         value.position()));
  }
  return *uuid;
}

}  // namespace torvu
