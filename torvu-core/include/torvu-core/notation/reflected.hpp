/*
 * Converts reflected types to and from the notation, with the NotationTraits specialisation chosen
 * by the kind of table that info_of<T>() returns. InfoShape sorts that table into record, variant
 * or enumeration, and concepts turn the answer into constraints. Records, and variant cases with
 * named fields, go through NotationRecordWriter and NotationRecordReader, which keep the first
 * failure until finish() returns it, so finish() has to be checked before the result is used.
 * Variants pick a case by index or name first, then convert that case's fields. Field values go
 * through to_notation and from_notation, so a field's type needs traits of its own.
 */
#pragma once

// Reflected types in the notation, from their one field table (TORVU_REFLECT...):
// - a record is `(field: value, ...)` with its fields in table order and their reflected
//   names; on reading, the short type name may stand before the parenthesis, fields come in
//   any order, unknown ones are skipped, a field given twice is an error, and a missing field
//   keeps the value it has in `NotationRecordRules<T>::absent_value()` (the default value
//   unless the rules say otherwise) or is an error when the rules list it as required;
// - a field-less enumeration (TORVU_REFLECT_ENUM) is the bare name of its case;
// - a variant (TORVU_REFLECT_VARIANT) is the name of its active case: bare for a case without
//   fields, `Case(a, b)` for positional fields ("0", "1", ...), `Case(field: value)` otherwise.
// A type with its own NotationTraits specialisation or NotationEnumNames table keeps it.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "torvu-core/notation/record.hpp"
#include "torvu-core/notation/traits.hpp"
#include "torvu-core/reflect/record.hpp"

namespace torvu {

// Reading rules of a reflected record, for records whose absent fields do not simply keep
// their defaults. Specialise with either member; the primary template is the plain rule.
template <class T>
struct NotationRecordRules {
  // Fields whose absence makes the text an error.
  static constexpr std::array<std::string_view, 0> required_fields{};
  // The record that reading starts from: what every absent field means.
  static T absent_value() { return T{}; }
};

namespace notation_reflect_detail {

// The fallback for a table type that none of the specialisations below matches: with all three
// flags false, no reflected NotationTraits accepts the type. Each specialisation sets exactly one
// flag, which keeps the three concepts from overlapping.
template <class Info>
struct InfoShape {
  static constexpr bool record = false, variant = false, enumeration = false;
};
template <class Fields, class Derived>
struct InfoShape<reflect_detail::RecordInfo<Fields, Derived>> {
  static constexpr bool record = true, variant = false, enumeration = false;
};
// Recovers the pointer to the std::variant data member from the table's template argument, so that
// the traits can reach the active case of any owner type through `value.*member`.
template <auto Member, class Derived>
struct InfoShape<reflect_detail::VariantInfo<Member, Derived>> {
  static constexpr bool record = false, variant = true, enumeration = false;
  using member_type = decltype(Member);
  static constexpr member_type member = Member;
};
template <usize K>
struct InfoShape<reflect_detail::EnumInfo<K>> {
  static constexpr bool record = false, variant = false, enumeration = true;
};

template <class T>
using ShapeOf = InfoShape<std::remove_cvref_t<decltype(reflect_detail::info_of<T>())>>;

template <class T>
concept HasRules = requires { NotationRecordRules<T>::required_fields; };

// A linear search through the rules' list; with the primary template's empty list it returns false
// for every name.
template <class T>
constexpr bool is_required(std::string_view field) {
  for (std::string_view name : NotationRecordRules<T>::required_fields) {
    if (name == field) return true;
  }
  return false;
}

// Writes each field of a table tuple from `owner`.
template <class Owner, class Fields>
void write_fields(NotationRecordWriter& writer, const Owner& owner, const Fields& fields) {
  // The comma fold runs left to right, which is what puts the fields in table order. A failed
  // field does not stop the fold; the writer skips the rest and the caller learns of it from
  // finish().
  std::apply([&](const auto&... field) { (writer.field(field.descriptor.name, owner.*(field.member)), ...); },
             fields);
}

// Reads each field of the table into `owner`. After a failure `owner` may hold some new values and
// some old ones, so callers drop it when finish() reports an error. `required` is a plain function
// pointer, which takes both a static member function and a lambda without captures.
template <class Owner, class Fields>
void read_fields(NotationRecordReader& reader, Owner& owner, const Fields& fields, bool (*required)(std::string_view)) {
  std::apply(
      [&](const auto&... field) {
        (reader.field(field.descriptor.name, owner.*(field.member),
                      required(field.descriptor.name) ? NotationPresence::Required : NotationPresence::Optional),
         ...);
      },
      fields);
}

// Whether `name` is exactly the decimal form of `index`, without leading zeros: "01" is refused
// for 1 because its length differs.
constexpr bool is_index_name(std::string_view name, usize index) {
  // 20 digits hold the largest 64-bit value, 18446744073709551615.
  std::array<char, 20> digits{};
  usize count = 0;
  // Digits come out lowest first, so 12 is stored as '2', '1' and the comparison below runs
  // backwards through them. The body runs once even for 0, which gives "0" rather than an empty
  // text.
  do {
    digits[count++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  if (name.size() != count) return false;
  for (usize i = 0; i < count; ++i) {
    if (name[i] != digits[count - 1 - i]) return false;
  }
  return true;
}

// Positional case fields are named "0", "1", ...
template <class Fields>
constexpr bool positional(const Fields& fields) {
  // A case without fields is not positional. Names must count up from "0" without a gap: with "0",
  // "2" the second is compared with 1 and the whole case is treated as having named fields.
  bool all = std::tuple_size_v<Fields> != 0;
  usize index = 0;
  std::apply([&](const auto&... field) { ((all = all && is_index_name(field.descriptor.name, index++)), ...); },
             fields);
  return all;
}

NotationError variant_form_error(const NotationValue& value, std::string_view message);

}  // namespace notation_reflect_detail

template <class T>
concept NotationReflectedRecord = notation_reflect_detail::ShapeOf<T>::record;
template <class T>
concept NotationReflectedVariant = notation_reflect_detail::ShapeOf<T>::variant;
// Leaves out enumerations with a NotationEnumNames table: they already match the specialisation
// for NotationNamedEnum, and with both matching the choice would be ambiguous.
template <class T>
concept NotationReflectedEnum = notation_reflect_detail::ShapeOf<T>::enumeration && !NotationNamedEnum<T>;

template <NotationReflectedRecord T>
struct NotationTraits<T> {
  static constexpr auto info = reflect_detail::info_of<T>();

  static std::string_view record_name() { return reflect_detail::short_type_name(info.type_name); }
  static bool required(std::string_view field) { return notation_reflect_detail::is_required<T>(field); }

  static std::expected<NotationValue, NotationError> to(const T& value) {
    NotationRecordWriter writer{std::string(record_name())};
    notation_reflect_detail::write_fields(writer, value, info.fields);
    return writer.finish();
  }
  static std::expected<T, NotationError> from(const NotationValue& value) {
    auto reader = NotationRecordReader::open(value, record_name());
    if (!reader) return std::unexpected(std::move(reader.error()));
    // Starting from the rules' record is what gives absent fields their meaning, as the reader
    // leaves the target of an optional absent field untouched.
    T out = NotationRecordRules<T>::absent_value();
    notation_reflect_detail::read_fields(*reader, out, info.fields, &required);
    // `out` may be only partly filled if a field failed, so the kept error is returned before it
    // can get out.
    if (auto done = reader->finish(); !done) return std::unexpected(std::move(done.error()));
    return out;
  }
};

template <NotationReflectedEnum E>
struct NotationTraits<E> {
  static constexpr auto info = reflect_detail::info_of<E>();

  static std::expected<NotationValue, NotationError> to(E value) {
    // The enumerator's number is used directly as an index into the case names, so enumerators
    // have to be numbered 0, 1, 2, ... in table order. `from` relies on the same numbering when it
    // casts the index back.
    const auto index = static_cast<std::underlying_type_t<E>>(value);
    // An enum object can hold a number that no case has; the check turns it into an error instead
    // of an access past the names.
    if (index < 0 || static_cast<usize>(index) >= info.case_names.size()) {
      return std::unexpected(notation_detail::unnamed_enum_value(static_cast<i64>(index)));
    }
    return NotationValue::variant(std::string(info.case_names[static_cast<usize>(index)]));
  }
  static std::expected<E, NotationError> from(const NotationValue& value) {
    auto index = notation_variant_index(value, info.case_names);
    if (!index) return std::unexpected(std::move(index.error()));
    return static_cast<E>(*index);
  }
};

template <NotationReflectedVariant T>
struct NotationTraits<T> {
  using Shape = notation_reflect_detail::ShapeOf<T>;
  static constexpr typename Shape::member_type member = Shape::member;
  using Variant = std::remove_cvref_t<decltype(std::declval<T&>().*member)>;
  static constexpr usize kCases = std::variant_size_v<Variant>;
  template <usize I>
  using Case = reflect_detail::CaseTable<T, member, I>;

  // Names in the order of the variant's alternatives, so a position in this array is also the
  // index of the std::variant alternative.
  static constexpr std::array<std::string_view, kCases> case_names = []<usize... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, kCases>{Case<I>::P::name...};
  }(std::make_index_sequence<kCases>());

  static std::expected<NotationValue, NotationError> to(const T& value) {
    // The fold below stops at the alternative whose index matches and overwrites this placeholder.
    // Only the variant member is written; other members of T do not reach the text.
    std::expected<NotationValue, NotationError> out = NotationValue::unit();
    [&]<usize... I>(std::index_sequence<I...>) {
      (((value.*member).index() == I ? (out = write_case<I>(std::get<I>(value.*member)), true) : false) || ...);
    }(std::make_index_sequence<kCases>());
    return out;
  }

  static std::expected<T, NotationError> from(const NotationValue& value) {
    const std::string& name = value.name();
    // kCases is one past the last valid index and stands for "no case found".
    usize index = kCases;
    for (usize i = 0; i < kCases; ++i) {
      if (case_names[i] == name) index = i;
    }
    if (index == kCases) {
      // The unknown-name message, with every case listed.
      auto unknown = notation_variant_index(value, case_names);
      // Taking error() without a test relies on the loop above: no case has this name, so the
      // lookup in the same names cannot succeed.
      return std::unexpected(std::move(unknown.error()));
    }
    // A placeholder that the fold replaces, since `index` is below kCases here. Starting from an
    // error avoids building a T just to overwrite it.
    std::expected<T, NotationError> out = std::unexpected(NotationError(NotationErrorCode::InvalidValue, ""));
    [&]<usize... I>(std::index_sequence<I...>) {
      ((index == I ? (out = read_case<I>(value), true) : false) || ...);
    }(std::make_index_sequence<kCases>());
    return out;
  }

 private:
  template <usize I>
  static std::expected<NotationValue, NotationError> write_case(const std::variant_alternative_t<I, Variant>& c) {
    static constexpr auto& fields = Case<I>::info.fields;
    const std::string name(Case<I>::P::name);
    if constexpr (std::tuple_size_v<std::remove_cvref_t<decltype(fields)>> == 0) {
      return NotationValue::variant(name);
    } else if constexpr (notation_reflect_detail::positional(fields)) {
      std::vector<NotationValue> items;
      std::optional<NotationError> error;
      std::apply(
          [&](const auto&... field) {
            (
                [&] {
                  // Leaves only the inner lambda: the fold still visits the remaining fields, and
                  // each returns here, so the first error is the one kept.
                  if (error) return;
                  auto v = to_notation(c.*(field.member));
                  if (!v) {
                    error.emplace(std::move(v.error()));
                  } else {
                    items.push_back(std::move(*v));
                  }
                }(),
                ...);
          },
          fields);
      if (error) return std::unexpected(std::move(*error));
      return NotationValue::variant(name, std::move(items));
    } else {
      // The writer gets no type name, because such a name is written only on request while a case
      // name is needed to read the value back. The name is attached afterwards in the Variant
      // role, and only if all fields were converted.
      NotationRecordWriter writer;
      notation_reflect_detail::write_fields(writer, c, fields);
      auto record = writer.finish();
      if (record) record->set_name(name, NotationNameRole::Variant);
      return record;
    }
  }

  template <usize I>
  static std::expected<T, NotationError> read_case(const NotationValue& value) {
    using C = std::variant_alternative_t<I, Variant>;
    static constexpr auto& fields = Case<I>::info.fields;
    constexpr usize count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
    const std::string_view name = Case<I>::P::name;
    // Value-initialised, so a named field that is absent from the text keeps the default of the
    // case's own type.
    C c{};
    if constexpr (count == 0) {
      if (!value.is(NotationKind::Unit)) {
        return std::unexpected(notation_reflect_detail::variant_form_error(
            value, "the variant `" + std::string(name) + "` takes no values"));
      }
    } else if constexpr (notation_reflect_detail::positional(fields)) {
      // The count must match exactly, as positional fields cannot be left out: one value for a
      // case of two gives "takes 2 values in parentheses". It also keeps `at` below within the
      // items.
      if (!value.is(NotationKind::Tuple) || value.size() != count) {
        return std::unexpected(notation_reflect_detail::variant_form_error(
            value, "the variant `" + std::string(name) + "` takes " + std::to_string(count) +
                       (count == 1 ? " value" : " values") + " in parentheses"));
      }
      std::optional<NotationError> error;
      usize at = 0;
      std::apply(
          [&](const auto&... field) {
            (
                [&] {
                  // Items pair with fields by position, which works because the fold goes through
                  // the fields from left to right.
                  const NotationValue& item = value.items()[at++];
                  if (error) return;
                  using M = std::remove_cvref_t<decltype(c.*(field.member))>;
                  auto v = from_notation<M>(item);
                  if (!v) {
                    error.emplace(std::move(v.error()));
                  } else {
                    c.*(field.member) = std::move(*v);
                  }
                }(),
                ...);
          },
          fields);
      if (error) return std::unexpected(std::move(*error));
    } else {
      auto reader = NotationRecordReader::open(value, name);
      if (!reader) return std::unexpected(std::move(reader.error()));
      // No field of a case is ever required; NotationRecordRules is not consulted here.
      notation_reflect_detail::read_fields(*reader, c, fields, [](std::string_view) { return false; });
      if (auto done = reader->finish(); !done) return std::unexpected(std::move(done.error()));
    }
    T out{};
    // Built by index rather than by type, so that the right case becomes active even when two
    // alternatives share a type. Other members of T keep the values from `T out{}`.
    out.*member = Variant(std::in_place_index<I>, std::move(c));
    return out;
  }
};

}  // namespace torvu
