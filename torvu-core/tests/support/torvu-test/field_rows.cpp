#include "torvu-test/field_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "torvu-core/reflect/record.hpp"

namespace torvu::field_rows {
namespace {

// A type no reflected field has: every `set_field` of it must be refused.
struct FieldRowsProbe {
  u8 tag = 0;
  TORVU_REFLECT(FieldRowsProbe, "torvu_test::FieldRowsProbe", "torvu-test", TORVU_FIELD(tag))
};

// A copy of the field's value as `set_field` takes it: an inheritable field's wrapped value,
// otherwise the field itself when it can be copied; for a leaf's "self" the leaf itself.
std::optional<ReflectBox> copy_of(ReflectRef owner, std::string_view name, bool leaf) {
  if (leaf) return owner.try_clone_box();
  std::optional<ReflectBox> copy;
  owner.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (field.name() != name) continue;
      const ReflectRef value = field.value.field_value_as_reflect();
      bool inheritable = false;
      value.as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> variable) {
        if (!variable) return;
        inheritable = true;
        copy = variable->clone_value_box();
      });
      if (!inheritable) copy = value.try_clone_box();
    }
  });
  return copy;
}

// The debug text of the field's value (of the wrapped value, without the flags, for an
// inheritable field).
std::string field_debug(ReflectRef owner, std::string_view name) {
  std::string text;
  owner.field(name, [&](std::optional<ReflectRef> f) {
    if (!f) return;
    bool wrapped = false;
    f->as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> variable) {
      if (!variable) return;
      wrapped = true;
      text = variable->inner_value_ref().debug();
    });
    if (!wrapped) text = f->debug();
  });
  return text;
}

std::string upper_first(std::string_view name) {
  std::string out(name);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// field(name) and field_mut(name) find nothing, each callback once; set_field hands the very box
// back with the exact bytes of the name.
void expect_absent(ReflectMut value, std::string_view name) {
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

void check_descriptor(const TypeRow& row, const FieldRow& field, const FieldDescriptor& d) {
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

// Returns false when the field has no copy to set back. A leaf's "self" is the value itself.
bool check_field(ReflectMut value, const FieldRow& field, bool leaf = false) {
  SCOPED_TRACE(std::string(field.name));
  const std::string_view name = field.name;
  const bool inheritable = (field.kind & kInheritable) != 0;
  const bool setter = (field.kind & 2) != 0 || field.kind == kSetterUnmarked;

  // Found by both, at one address; handing it out writable marks nothing.
  clear_flags(value, name);
  const void* read_at = nullptr;
  const void* write_at = nullptr;
  std::string field_type;
  int calls = 0;
  value.field(name, [&](std::optional<ReflectRef> f) {
    ++calls;
    ASSERT_TRUE(f);
    read_at = f->data();
    field_type = f->type_name();
  });
  value.field_mut(name, [&](std::optional<ReflectMut> f) {
    ++calls;
    ASSERT_TRUE(f);
    write_at = f->data();
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(read_at, write_at);
  if (leaf) {
    EXPECT_EQ(read_at, value.data()) << "\"self\" is the value itself";
    EXPECT_EQ(field_type, value.type_name()) << "a refusal names the leaf's own type";
  }
  if (field.type) {
    EXPECT_EQ(field_type, *field.type) << "the field's type text";
  }
  EXPECT_EQ(flags_of(value, name).has_value(), inheritable);
  if (inheritable) {
    EXPECT_EQ(flags_of(value, name), VariableFlags::NONE) << "field_mut marks nothing";
  }

  // A type no field has: refused with the field's type text and the same box, the value as it
  // was; marked only on the ordinary path of an inheritable field.
  const std::string before = field_debug(value, name);
  ReflectBox offered = make_reflect_box(FieldRowsProbe{});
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
  EXPECT_EQ(field_debug(value, name), before) << "a refused value changes nothing";
  const std::optional<VariableFlags> refused_flags = flags_of(value, name);
  if (inheritable) {
    EXPECT_EQ(refused_flags, setter ? VariableFlags::NONE : VariableFlags::MODIFIED | VariableFlags::NEED_SYNC)
        << (setter ? "a refused value on a setter field marks nothing" : "the ordinary path marks first");
  }

  // Its own type: stored, the previous value handed back.
  std::optional<ReflectBox> copy = copy_of(value, name, leaf);
  if (!copy) return false;
  clear_flags(value, name);
  calls = 0;
  value.set_field(name, std::move(*copy), [&](SetFieldResult result) {
    ++calls;
    ASSERT_TRUE(result.has_value()) << "a value of the field's own type is taken";
    EXPECT_EQ((*result)->type_name(), field.hands_back_unit ? std::string_view("()") : field_type);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(field_debug(value, name), before) << "the copy stored back reads as before";
  if (inheritable) {
    const bool marks = !field.same_value_unmarked;
    EXPECT_EQ(flags_of(value, name), marks ? VariableFlags::MODIFIED | VariableFlags::NEED_SYNC : VariableFlags::NONE);
  }
  return true;
}

// The fields of the rows' run without a copy: their own-type set is not checked.
std::vector<std::string>& uncopied() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

std::optional<VariableFlags> flags_of(ReflectRef owner, std::string_view name) {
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

void clear_flags(ReflectMut owner, std::string_view name) {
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

void check_row(const TypeRow& row) {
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
      check_descriptor(row, row.fields[i], *fields[i].descriptor);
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

  // A near miss is checked unless it is itself a name of the row.
  const auto miss = [&](std::string_view name) {
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) expect_absent(value, name);
  };
  // A leaf's one name is reachable by name only, so it is checked beside the (empty) lists.
  std::vector<FieldRow> named = row.fields;
  if (row.leaf) {
    EXPECT_TRUE(row.fields.empty()) << "a leaf row lists no field";
    named.push_back({"self"});
    expected.push_back("self");
  }
  for (const FieldRow& field : named) {
    if (!check_field(value, field, row.leaf))
      uncopied().push_back(std::string(row.type) + '.' + std::string(field.name));
    const std::string_view name = field.name;
    if (const std::string upper = upper_first(name); upper != name) miss(upper);
    miss(std::string(name) + ".x");
    miss(std::string(name) + " ");
    if (!name.empty()) miss(name.substr(0, name.size() - 1));
    if (const std::string shown = display_name_of(name); shown != name) miss(shown);
  }
  for (std::string_view name : {"", "self", "[0]", "0", "widget"}) miss(name);
  for (std::string_view name : row.foreign) miss(name);
}

void check_rows(std::span<const TypeRow> rows) {
  const usize known = uncopied().size();
  for (const TypeRow& row : rows) check_row(row);
  // The run's report: which own-type sets were not checked.
  for (usize i = known; i < uncopied().size(); ++i)
    std::printf("[ field rows ] %s has no copy: its own-type set is not checked\n", uncopied()[i].c_str());
}

}  // namespace torvu::field_rows
