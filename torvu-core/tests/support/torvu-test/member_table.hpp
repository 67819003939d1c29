#pragma once

// One check of a reflected type's member table, run over rows: the names a type answers by
// name, in order, with what each field's descriptor says and how `set_field` treats it.
//
//   const TypeRow rows[] = {
//       {"RigidBody", &make<RigidBody>, {{"base"}, {"lin_vel", kSetter}, {"mass", kSetter, 0.0, 0.05}}},
//       {"Sound", nullptr, {...}, "the scene sound node"},  // disabled: its type is not built yet
//   };
//   TEST(PhysicsMembers, Conform) { member_table::check_rows(rows); }
//
// An enumeration has one row per case, its `make` giving a value in that case.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"

namespace torvu::member_table {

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
};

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
};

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

namespace detail {

inline std::optional<VariableFlags> flags_of(ReflectRef owner, std::string_view name) {
  std::optional<VariableFlags> flags;
  owner.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (field.name() != name) continue;
      field.value.field_value_as_reflect().as_inheritable_variable(
          [&](std::optional<ReflectInheritableVariableRef> variable) {
            if (variable) flags = variable->flags();
          });
    }
  });
  return flags;
}

inline void clear_flags(ReflectMut owner, std::string_view name) {
  owner.fields_mut([&](std::span<FieldMut> fields) {
    for (const FieldMut& field : fields) {
      if (field.name() != name) continue;
      field.value.field_value_as_reflect_mut().as_inheritable_variable_mut(
          [&](std::optional<ReflectInheritableVariableMut> variable) {
            if (variable) variable->set_flags(VariableFlags::NONE);
          });
    }
  });
}

// A value of another type than `name`'s, and that type's own name for the report.
inline ReflectBox stranger_for(std::string_view field_type) {
  if (field_type == "f64") return make_reflect_box<u8>(1);
  return make_reflect_box<f64>(1.0);
}

inline std::string upper_first(std::string_view name) {
  std::string out(name);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// field(name) and field_mut(name) find nothing, each callback once; set_field hands the very box
// back with the exact bytes of the name.
inline void expect_absent(ReflectMut value, std::string_view name) {
  SCOPED_TRACE(std::string("near miss \"") + std::string(name) + '"');
  int calls = 0;
  value.field(name, [&](std::optional<ReflectRef> f) {
    ++calls;
    EXPECT_FALSE(f);
  });
  value.field_mut(name, [&](std::optional<ReflectMut> f) {
    ++calls;
    EXPECT_FALSE(f);
  });
  ReflectBox offered = make_reflect_box<u8>(3);
  const void* offered_at = offered->data();
  value.set_field(name, std::move(offered), [&](SetFieldResult result) {
    ++calls;
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().is_missing_field());
    const std::string& echoed = std::get<FieldSetError::MissingField>(result.error().error).name;
    EXPECT_EQ(echoed.size(), name.size());
    EXPECT_EQ(echoed, name);
    EXPECT_EQ(result.error().value()->data(), offered_at);
  });
  EXPECT_EQ(calls, 3);
}

inline void check_descriptor(const TypeRow& row, const FieldRow& field, const FieldDescriptor& d) {
  SCOPED_TRACE(std::string(field.name));
  EXPECT_EQ(d.name, field.name);
  if (row.pin_display_names) {
    EXPECT_EQ(d.display_name, display_name_of(field.name));
  }
  EXPECT_EQ(d.read_only, field.read_only);
  EXPECT_EQ(d.fixed_collection, field.fixed_collection);
  if (row.pin_limits) {
    EXPECT_EQ(d.minimum, field.min);
    EXPECT_EQ(d.step, field.step);
  }
  if (field.doc || row.pin_docs) {
    EXPECT_EQ(d.doc, field.doc.value_or(""));
  }
}

inline void check_field(ReflectMut value, const FieldRow& field) {
  SCOPED_TRACE(std::string(field.name));
  const std::string_view name = field.name;
  const bool inheritable = (field.kind & kInheritable) != 0;
  const bool setter = (field.kind & 2) != 0 || field.kind == kSetterUnmarked;

  // Found by both, at one address; handing it out writable marks nothing.
  clear_flags(value, name);
  const void* read_at = nullptr;
  const void* write_at = nullptr;
  std::string_view field_type;
  std::optional<ReflectBox> copy;
  int calls = 0;
  value.field(name, [&](std::optional<ReflectRef> f) {
    ++calls;
    ASSERT_TRUE(f);
    read_at = f->data();
    field_type = f->type_name();
    copy = f->try_clone_box();
  });
  value.field_mut(name, [&](std::optional<ReflectMut> f) {
    ++calls;
    ASSERT_TRUE(f);
    write_at = f->data();
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(read_at, write_at);
  EXPECT_EQ(flags_of(value, name).has_value(), inheritable);
  if (inheritable) {
    EXPECT_EQ(flags_of(value, name), VariableFlags::NONE) << "field_mut marks nothing";
  }

  // Another type: refused with the field's type name and the same box; marked only on the
  // ordinary path.
  ReflectBox offered = stranger_for(field_type);
  const void* offered_at = offered->data();
  calls = 0;
  value.set_field(name, std::move(offered), [&](SetFieldResult result) {
    ++calls;
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().is_wrong_value_type());
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, field_type);
    EXPECT_EQ(result.error().value()->data(), offered_at);
  });
  EXPECT_EQ(calls, 1);
  if (inheritable) {
    EXPECT_EQ(flags_of(value, name),
              setter ? VariableFlags::NONE : VariableFlags::MODIFIED | VariableFlags::NEED_SYNC)
        << (setter ? "a refused value on a setter field marks nothing" : "the ordinary path marks first");
  }

  // Its own type: stored, the previous value handed back.
  if (!copy) return;
  clear_flags(value, name);
  calls = 0;
  value.set_field(name, std::move(*copy), [&](SetFieldResult result) {
    ++calls;
    ASSERT_TRUE(result.has_value()) << "a value of the field's own type is taken";
    EXPECT_EQ((*result)->type_name(), field_type);
  });
  EXPECT_EQ(calls, 1);
  if (inheritable) {
    const bool marks = !field.same_value_unmarked;
    EXPECT_EQ(flags_of(value, name),
              marks ? VariableFlags::MODIFIED | VariableFlags::NEED_SYNC : VariableFlags::NONE);
  }
}

}  // namespace detail

// Every check of one row.
inline void check_row(const TypeRow& row) {
  SCOPED_TRACE(std::string(row.type));
  if (!row.disabled_until.empty() || row.make == nullptr) return;
  ReflectBox owned = row.make();
  const ReflectMut value = owned.get_mut();

  std::vector<std::string_view> ref_names;
  std::vector<std::string_view> mut_names;
  int calls = 0;
  value.fields_ref([&](std::span<const FieldRef> fields) {
    ++calls;
    for (const FieldRef& f : fields) ref_names.push_back(f.name());
    for (usize i = 0; i < fields.size() && i < row.fields.size(); ++i)
      detail::check_descriptor(row, row.fields[i], *fields[i].descriptor);
  });
  value.fields_mut([&](std::span<FieldMut> fields) {
    ++calls;
    for (const FieldMut& f : fields) mut_names.push_back(f.name());
  });
  EXPECT_EQ(calls, 2);
  std::vector<std::string_view> expected;
  for (const FieldRow& f : row.fields) expected.push_back(f.name);
  EXPECT_EQ(ref_names, expected);
  EXPECT_EQ(mut_names, expected);

  for (const FieldRow& field : row.fields) {
    detail::check_field(value, field);
    const std::string upper = detail::upper_first(field.name);
    if (upper != field.name) detail::expect_absent(value, upper);
    detail::expect_absent(value, std::string(field.name) + ".x");
    detail::expect_absent(value, std::string(field.name) + " ");
  }
  for (std::string_view miss : {"", "self", "[0]"}) detail::expect_absent(value, miss);
  for (std::string_view miss : row.foreign) detail::expect_absent(value, miss);
}

inline void check_rows(std::span<const TypeRow> rows) {
  for (const TypeRow& row : rows) check_row(row);
}

}  // namespace torvu::member_table
