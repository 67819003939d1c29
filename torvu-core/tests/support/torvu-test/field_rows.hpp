#pragma once

// One check of a reflected type's member table, run over rows: the names a type answers by
// name, in order, with what each field's descriptor says and how `set_field` treats it.
//
//   const TypeRow rows[] = {
//       {"RigidBody", &make<RigidBody>, {{"base"}, {"lin_vel", kSetter}, {"mass", kSetter, 0.0, 0.05}}},
//       {"Sound", nullptr, {...}, "the scene sound node"},  // disabled: its type is not built yet
//   };
//   TEST(PhysicsMembers, Conform) { field_rows::check_rows(rows); }
//
// Per field: found by `fields_ref`/`fields_mut` in order and by `field`/`field_mut`; its type text
// when the row gives one; a value of its own type taken with the previous one handed back; a
// value of a type no field has refused with the field's type text and the very box, the value
// unchanged and marked exactly on inheritable fields; near misses of its name, "", "self", "0",
// "widget" and the row's foreign names finding nothing. An enumeration has one row per case, its
// `make` giving a value in that case. A leaf row (`leaf_row`) lists no field and answers "self"
// alone, with the value itself.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"

namespace torvu::field_rows {

enum FieldKind : u8 {
  kPlain = 0,
  kInheritable = 1,     // an inheritable property: its own `set` marks before the type test
  kSetter = 2 | 1,      // written through a setter: a refused value marks nothing
  kSetterUnmarked = 4,  // a setter of a plain value (stored without marking)
};

struct FieldRow {
  std::string_view name;
  u8 kind = kPlain;
  std::optional<f64> min = std::nullopt;
  std::optional<f64> step = std::nullopt;
  // Checked when given, or when the row pins its doc texts (then absent means empty).
  std::optional<std::string_view> doc = std::nullopt;
  bool read_only = false;
  bool fixed_collection = false;
  // Setting the current value again stores and marks nothing (a setter that acts on change only).
  bool same_value_unmarked = false;
  // The field's `type_name` text ("f32", "Handle<Button>"); checked when given.
  std::optional<std::string_view> type = std::nullopt;
  // A setter that reports the unit value "()" as the previous one (the value replaced in place).
  bool hands_back_unit = false;
};

inline FieldRow handing_back_unit(FieldRow row) {
  row.hands_back_unit = true;
  return row;
}

// A field with its type text: typed("value", "f32", kInheritable).
inline FieldRow typed(std::string_view name, std::string_view type, u8 kind = kPlain) {
  FieldRow row{name, kind};
  row.type = type;
  return row;
}

struct TypeRow {
  std::string_view type;
  ReflectBox (*make)();  // a value to check; null for a disabled row
  std::vector<FieldRow> fields;
  // Non-empty: the row waits for the work that builds its type and is only compiled.
  std::string_view disabled_until = {};
  // Names that must find nothing here: other cases' names, a neighbour type's names.
  std::vector<std::string_view> foreign = {};
  bool pin_docs = false;
  bool pin_display_names = true;
  bool pin_limits = true;  // minimum and step as the rows give them (absent: none)
  // A leaf value: empty field lists, "self" the value itself, a refusal naming the type's own name.
  bool leaf = false;
};

// A leaf value's row: "self" reaches the value; "Self", "self.x" and the foreign names nothing.
inline TypeRow leaf_row(std::string_view type, ReflectBox (*make)(), std::vector<std::string_view> foreign = {}) {
  TypeRow row{type, make, {}, {}, std::move(foreign)};
  row.leaf = true;
  return row;
}

template <class T>
ReflectBox make() {
  return ReflectBox::make<T>();
}

// A value made by `Make` (a lambda without captures), for rows of one case or a built value.
template <auto Make>
ReflectBox made() {
  return make_reflect_box(Make());
}

// One row per case of a field-less enumeration E of `count` cases: each answers no name.
template <class E, usize Count>
std::vector<TypeRow> enum_case_rows(std::string_view type, std::vector<std::string_view> foreign = {}) {
  std::vector<TypeRow> rows;
  [&]<usize... I>(std::index_sequence<I...>) {
    (rows.push_back(TypeRow{type, &made<[] { return static_cast<E>(I); }>, {}, {}, foreign}), ...);
  }(std::make_index_sequence<Count>());
  return rows;
}

// The display name of a field: underscores become blanks, each word capitalised, a digit after
// a letter starts a word; a case member shows only what follows "@".
inline std::string display_name_of(std::string_view name) {
  if (const auto at = name.find('@'); at != std::string_view::npos) name = name.substr(at + 1);
  std::string out;
  bool word_start = true;
  char previous = 0;
  for (const char c : name) {
    if (c == '_') {
      out += ' ';
      word_start = true;
    } else {
      const bool digit = c >= '0' && c <= '9';
      const bool after_letter = (previous >= 'a' && previous <= 'z') || (previous >= 'A' && previous <= 'Z');
      if (digit && after_letter) out += ' ';
      out += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      word_start = false;
    }
    previous = c;
  }
  return out;
}

// The flags of `name` when it is an inheritable field; clearing them before a step.
std::optional<VariableFlags> flags_of(ReflectRef owner, std::string_view name);
void clear_flags(ReflectMut owner, std::string_view name);

// Every check of one row; a disabled row is only compiled.
void check_row(const TypeRow& row);
void check_rows(std::span<const TypeRow> rows);

}  // namespace torvu::field_rows
