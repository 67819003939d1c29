/*
 * Turns one constexpr tuple of field descriptors per record into five operations: a wire walk,
 * debug text, JSON writing, JSON reading and the Tabled test. Each operation expands the tuple
 * with std::apply and picks the handling of a member from its C++ type at compile time. Records
 * and arrays nest because the value functions and the record functions call each other. Reading
 * builds a fresh record and hands it over only when no error was met.
 */
#pragma once

// A record's field list written once (names, members, which fields may be missing from JSON),
// from which its wire walker, JSON reader and writer and debug text are all derived.
#include <array>
#include <concepts>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "float_text.hpp"
#include "game/json.hpp"
#include "game/team.hpp"

namespace varlen::game::protocol::table {

// The name is only viewed, so it must outlive the table; string literals do.
template <class T, class M>
struct Field {
  std::string_view name;
  M T::*member;
  // Missing from a JSON object, the field keeps its default.
  bool defaulted = false;
};

// Deduces both types from the member pointer, so that a table entry needs to spell neither.
template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member, bool defaulted = false) {
  return {name, member, defaulted};
}

// Specialised next to each record: `static constexpr auto fields = std::tuple{...};` and
// `static constexpr std::string_view name`.
template <class T>
struct Fields;

// The primary Fields template is declared but not defined, so a type without a specialisation
// simply fails this test instead of breaking the build.
template <class T>
concept Tabled = requires {
  Fields<T>::fields;
};

// ---- Walking -------------------------------------------------------------------------------------

template <class Io, class S>
void walk_table(Io& io, S& s) {
  using T = std::remove_const_t<S>;
  // One call receives all members in table order, so reordering a table reorders what io sees. S
  // may be const or not, which lets one walker serve an io that reads members and one that fills
  // them.
  std::apply([&](const auto&... f) { io(s.*(f.member)...); }, Fields<T>::fields);
}

// ---- Debug text -----------------------------------------------------------------------------------

template <class M>
void debug_value(std::string& out, const M& v) {
  if constexpr (std::same_as<M, f32>) {
    out += text::debug(v);
  } else if constexpr (std::same_as<M, bool>) {
    // Tested before the integral branch, because bool is an integral type too and would otherwise
    // print as a number.
    out += v ? "true" : "false";
  } else if constexpr (std::same_as<M, std::string>) {
    out += json::Value::string(v).dump();
  } else if constexpr (std::same_as<M, Team>) {
    out += team_name(v);
  } else if constexpr (std::is_integral_v<M>) {
    out += fmt::format("{}", v);
  } else if constexpr (Tabled<M>) {
    // A nested record supplies its own debug(), so it must have that member as well as a table.
    out += v.debug();
  } else {
    // What remains must offer size() and indexing; elements recurse, so arrays of records or of
    // arrays work.
    out += '[';
    for (usize i = 0; i < v.size(); ++i) {
      if (i > 0) out += ", ";
      debug_value(out, v[i]);
    }
    out += ']';
  }
}

template <class T>
std::string debug_text(const T& s) {
  std::string out(Fields<T>::name);
  out += " { ";
  bool first = true;
  // A comma fold visits the fields in order, and first suppresses the separator once: a record P
  // with a = 1 and b = true gives "P { a: 1, b: true }".
  std::apply(
      [&](const auto&... f) {
        ((out += first ? "" : ", ", first = false, out += f.name, out += ": ",
          debug_value(out, s.*(f.member))),
         ...);
      },
      Fields<T>::fields);
  out += " }";
  return out;
}

// ---- JSON writing ---------------------------------------------------------------------------------

template <class T>
json::Value write_record(const T& s);

template <class M>
json::Value write_value(const M& v) {
  if constexpr (std::same_as<M, f32>) {
    return json::Value::floating32(v);
  } else if constexpr (std::same_as<M, bool>) {
    return json::Value::boolean(v);
  } else if constexpr (std::same_as<M, std::string>) {
    return json::Value::string(v);
  } else if constexpr (std::same_as<M, Team>) {
    return ::varlen::game::to_json(v);
  } else if constexpr (std::is_integral_v<M>) {
    return json::Value::unsigned_integer(v);
  } else if constexpr (Tabled<M>) {
    return write_record(v);
  } else {
    json::Array items;
    for (const auto& e : v) items.push_back(write_value(e));
    return json::Value::array(std::move(items));
  }
}

template <class T>
json::Value write_record(const T& s) {
  json::Object members;
  // Members are appended in table order, under the same names that read_record looks up.
  std::apply(
      [&](const auto&... f) { (members.emplace_back(std::string(f.name), write_value(s.*(f.member))), ...); },
      Fields<T>::fields);
  return json::Value::object(std::move(members));
}

// ---- JSON reading ---------------------------------------------------------------------------------

template <class T>
std::expected<T, json::Error> read_record(const json::Value& value);

// The integers handled are u8 and u32; another integer type falls through to the array branch and
// fails to compile there. On an error a scalar out is left alone, while an array may already be
// partly filled.
template <class M>
std::optional<json::Error> read_value(const json::Value& v, M& out) {
  // Generic because each reader returns a different expected type; it assigns out only on success.
  auto take = [&](auto result) -> std::optional<json::Error> {
    if (!result) return std::move(result).error();
    out = std::move(*result);
    return std::nullopt;
  };
  if constexpr (std::same_as<M, f32>) {
    return take(json::read_f32(v));
  } else if constexpr (std::same_as<M, bool>) {
    return take(json::read_bool(v));
  } else if constexpr (std::same_as<M, std::string>) {
    return take(json::read_string(v));
  } else if constexpr (std::same_as<M, Team>) {
    return take(team_from_json(v));
  } else if constexpr (std::same_as<M, u8>) {
    return take(json::read_u8(v));
  } else if constexpr (std::same_as<M, u32>) {
    return take(json::read_u32(v));
  } else if constexpr (Tabled<M>) {
    return take(read_record<M>(v));
  } else {
    // A fixed array of N values.
    constexpr usize n = std::tuple_size_v<M>;
    const std::string expected = fmt::format("an array of length {}", n);
    if (v.kind() != json::Value::Kind::Array) return json::invalid_type(v, expected);
    const json::Array& items = v.as_array();
    // The length must match exactly, since a fixed array has no defaults to fill a gap.
    if (items.size() != n) return json::invalid_length(items.size(), expected);
    for (usize i = 0; i < n; ++i)
      if (auto e = read_value(items[i], out[i])) return e;
    return std::nullopt;
  }
}

// Accepts either an array, matched by position, or an object, matched by name.
template <class T>
std::expected<T, json::Error> read_record(const json::Value& value) {
  constexpr auto& fields = Fields<T>::fields;
  constexpr usize n = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;
  const std::string expected = fmt::format("struct {}", Fields<T>::name);
  // Value-initialised, so a defaulted field that is absent keeps the initial value its type gives
  // it.
  T out{};
  std::optional<json::Error> error;

  if (value.kind() == json::Value::Kind::Array) {
    const json::Array& items = value.as_array();
    usize i = 0;
    std::apply(
        [&](const auto&... f) {
          auto one = [&](const auto& spec) {
            // A fold cannot be broken out of, so after the first error the remaining fields do
            // nothing and that error is the one returned.
            if (error) return;
            // A short array is accepted only if the fields it lacks are defaulted. With three
            // fields, the last defaulted, two elements pass, while one element fails with length 1
            // at the second field.
            if (i >= items.size()) {
              if (!spec.defaulted)
                error =
                    json::invalid_length(i, fmt::format("struct {} with {} elements", Fields<T>::name, n));
              ++i;
              return;
            }
            error = read_value(items[i++], out.*(spec.member));
          };
          (one(f), ...);
        },
        fields);
    if (!error && items.size() > n)
      error =
          json::invalid_length(items.size(), fmt::format("struct {} with {} elements", Fields<T>::name, n));
    if (error) return std::unexpected(std::move(*error));
    return out;
  }
  if (value.kind() != json::Value::Kind::Object) return std::unexpected(json::invalid_type(value, expected));

  // Indexed by table position, to tell a repeated key from a first one and later to find the
  // missing fields.
  std::array<bool, n> seen{};
  for (const json::Member& member : value.as_object()) {
    usize index = 0;
    bool matched = false;
    std::apply(
        [&](const auto&... f) {
          auto one = [&](const auto& spec) {
            if (matched || error) {
              ++index;
              return;
            }
            // A key that matches no field is ignored along with its value.
            if (spec.name == member.first) {
              matched = true;
              // A repeated key is an error, not an overwrite, for defaulted fields too.
              if (seen[index]) {
                error = json::duplicate_field(spec.name);
              } else {
                seen[index] = true;
                error = read_value(member.second, out.*(spec.member));
              }
            }
            ++index;
          };
          (one(f), ...);
        },
        fields);
    if (error) return std::unexpected(std::move(*error));
  }
  usize index = 0;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& spec) {
          // With several fields missing, the first in table order is reported.
          if (!error && !seen[index] && !spec.defaulted) error = json::missing_field(spec.name);
          ++index;
        };
        (one(f), ...);
      },
      fields);
  if (error) return std::unexpected(std::move(*error));
  return out;
}

}  // namespace varlen::game::protocol::table
