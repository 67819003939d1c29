/*
 * Tests how std::optional itself reflects: its single field while a value is present, its debug
 * text, and the agreement of two method tables for the same type. For the agreement, table_answers
 * drives a table through a fixed series of operations on a fresh optional and notes the answers as
 * texts, and expect_tables_agree compares the notes of both tables, once absent and once present.
 * The operations change the value as they go, so later answers depend on the order of the earlier
 * steps.
 */
#include "torvu-core/reflect/optional.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "torvu-test/table_answers.hpp"

namespace optional_test {
using namespace torvu;
using namespace reflect_fixtures;

TEST(OptionalReflection, OneFieldWhilePresent) {
  std::optional<f32> value;
  // Checks inside a callback prove nothing if it never runs, so the calls are counted: an empty
  // optional still calls back once, with no fields.
  int calls = 0;
  ReflectRef::of(value).fields_ref([&](std::span<const FieldRef> fields) {
    ++calls;
    EXPECT_TRUE(fields.empty());
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(field_address(ReflectRef::of(value), "Some@0"), nullptr);

  value = 2.0f;
  ReflectRef::of(value).fields_ref([&](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].descriptor->name, "Some@0");
    EXPECT_EQ(fields[0].descriptor->display_name, "0");
    EXPECT_EQ(fields[0].value.type_name(), "f32");
  });
  // The field is the contained value in its place within the optional, not a copy.
  EXPECT_EQ(field_address(ReflectRef::of(value), "Some@0"), &*value);
  // The display name "0" is no key for lookups, and an optional does not answer "self" as leaf
  // values do.
  EXPECT_EQ(field_address(ReflectRef::of(value), "0"), nullptr);
  EXPECT_EQ(field_address(ReflectRef::of(value), "self"), nullptr);
}

TEST(OptionalReflection, FieldMutReachesTheContainedValue) {
  std::optional<Rgba> value = Rgba{};
  ReflectMut::of(value).field_mut("Some@0", [&](std::optional<ReflectMut> inner) {
    ASSERT_TRUE(inner);
    // Two steps lead to r: field_mut opens the record inside the optional, and set_field changes
    // it in place, so value->r reads 1 without the optional being set again.
    inner->set_field("r", make_reflect_box<u8>(1), [](SetFieldResult r) { EXPECT_TRUE(r); });
  });
  EXPECT_EQ(value->r, 1);
}

TEST(OptionalReflection, DebugText) {
  std::optional<f32> value;
  EXPECT_EQ(ReflectRef::of(value).debug(), "None");
  value = 2.5f;
  EXPECT_EQ(ReflectRef::of(value).debug(), "Some(2.5)");
}

// What a table answers for one optional value, as texts; addresses are given as offsets in the
// optional, so a listing that reaches the wrong bytes shows.
template <class X>
std::vector<std::string> table_answers(const ReflectVTable& table, bool present) {
  using V = std::optional<X>;
  V value;
  // A new value is made in each run, so both tables start from the same state.
  if (present) value.emplace();
  const char* base = reinterpret_cast<const char*>(&value);
  // The two runs keep their optional at addresses that may differ, so raw addresses could not be
  // compared; distances from the start of the optional can.
  const auto offset = [&](const void* p) { return static_cast<const char*>(p) - base; };
  // The view is bound to the table passed in, not to the one that ReflectMut::of would pick; this
  // is how either table gets exercised by the same code.
  const ReflectMut view(&value, &table);
  std::vector<std::string> out;
  torvu::table_answers::describe_slots<V>(table, out);
  out.push_back(fmt::format("debug '{}' '{}'", view.debug(false), view.debug(true)));
  out.push_back(fmt::format("derived {}", view.query_derived_types().size()));

  const auto field_text = [&](const FieldDescriptor& d, const void* p, const ReflectVTable* vt) {
    return fmt::format("{}|{}|{}|{}", d.name, d.display_name, offset(p), vt->own_type_name);
  };
  view.fields_ref([&](std::span<const FieldRef> list) {
    out.push_back(fmt::format("ref {}", list.size()));
    for (const FieldRef& f : list) {
      const ReflectRef v = f.value.field_value_as_reflect();
      out.push_back("ref " + field_text(*f.descriptor, v.data(), v.vtable()));
    }
  });
  // Makes the callback for both mutable listings. kind is captured by value because the returned
  // lambda is used after this call, and its parameter, have ended.
  const auto list_mut = [&](const char* kind) {
    return [&, kind](std::span<FieldMut> list) {
      out.push_back(fmt::format("{} {}", kind, list.size()));
      for (FieldMut& f : list) {
        const ReflectMut v = f.value.field_value_as_reflect_mut();
        out.push_back(std::string(kind) + " " + field_text(*f.descriptor, v.data(), v.vtable()));
      }
    };
  };
  view.fields_mut(list_mut("mut"));
  view.variable_fields_mut(list_mut("walk"));

  for (const char* name : {"Some@0", "some@0", "0", "self", ""}) {
    view.field(name, [&](std::optional<ReflectRef> f) {
      // -1 stands for a name that was not found; a place inside the optional has an offset of 0 or
      // more, so the two cannot be confused.
      out.push_back(fmt::format("field {} {}", name, f ? offset(f->data()) : -1));
    });
    view.field_mut(name, [&](std::optional<ReflectMut> f) {
      out.push_back(fmt::format("field_mut {} {}", name, f ? offset(f->data()) : -1));
    });
  }
  // A successful write notes the type of the value it replaced, a refused one which kind of error
  // it met.
  const auto set_text = [&](const char* name, ReflectBox box) {
    view.set_field(name, std::move(box), [&](SetFieldResult r) {
      out.push_back(fmt::format("set_field {} {} {}", name, r.has_value(),
                                r.has_value() ? std::string(r->get().type_name())
                                              : fmt::format("{} {}", r.error().is_missing_field(),
                                                            r.error().is_wrong_value_type())));
    });
  };
  // One write with the contained type, one with Kind and one to an unknown name. In the absent run
  // "Some@0" does not exist, so the first write is refused there as well.
  set_text("Some@0", ReflectBox::make<X>());
  set_text("Some@0", ReflectBox::make<Kind>());
  set_text("nothing", ReflectBox::make<X>());
  out.push_back(fmt::format("after set_field {}", view.debug(false)));

  // A bare X is not the optional's own type. Noting the type name from the error shows which box
  // was handed back.
  const SetResult wrong = view.set(ReflectBox::make<X>());
  out.push_back(fmt::format("set other {} {}", wrong.has_value(), wrong ? "" : wrong.error().get().type_name()));
  // Setting an empty optional moves the old state out into the box, and setting that box again
  // restores it. Without the second step the copy below would be taken of an empty value in both
  // runs.
  SetResult swapped = view.set(ReflectBox::make<V>(std::nullopt));
  out.push_back(fmt::format("set own {} {} {}", swapped.has_value(), value.has_value(),
                            swapped ? swapped->get().debug() : ""));
  if (swapped) {
    const SetResult back = view.set(std::move(*swapped));
    out.push_back(fmt::format("set back {} {}", back.has_value(), value.has_value()));
  }
  const std::optional<ReflectBox> copy = view.try_clone_box();
  out.push_back(fmt::format("clone {} {}", copy.has_value(), copy ? copy->get().debug() : ""));
  // A type without copies yields no clone, so the address is compared only when there is one.
  if (copy) out.push_back(fmt::format("clone apart {}", copy->get().data() != &value));

  torvu::table_answers::describe_views(view, out);
  // The release step gets a heap value of its own, since the local one is destroyed when this
  // function ends.
  torvu::table_answers::describe_release(table, new V(), out);
  return out;
}

// The table the general builder makes from the reflector's typed functions.
template <class X>
const ReflectVTable& typed_table() {
  // Built at compile time and kept once for each X, so the returned reference stays valid for the
  // whole run.
  static constexpr ReflectVTable table = reflect_detail::VTableBuilder<std::optional<X>>::make();
  return table;
}

template <class X>
void expect_tables_agree(const char* label) {
  // The absent state exercises the empty field listings and failed lookups, the present one the
  // field's names, offset and table.
  for (const bool present : {false, true}) {
    SCOPED_TRACE(fmt::format("{} present {}", label, present));
    EXPECT_EQ(table_answers<X>(reflect_vtable<std::optional<X>>, present), table_answers<X>(typed_table<X>(), present));
  }
}

// Every optional type's table comes from one shared body; it answers as the table the general
// builder makes from the typed functions: a number, a record, a value without copies, a variant
// (whose cases decide its fields) and one holding an inheritable variable.
TEST(OptionalReflection, SharedTableAnswersAsTheTypedOne) {
  expect_tables_agree<f32>("f32");
  expect_tables_agree<Rgba>("Rgba");
  expect_tables_agree<Twins>("Twins");
  expect_tables_agree<Unique>("Unique");
  expect_tables_agree<KeyKind>("KeyKind");
  expect_tables_agree<InheritableVariable<f32>>("InheritableVariable");
  // Here X is an optional too: emplace gives a present outer value around an empty inner one,
  // which a table must not take for an absent value.
  expect_tables_agree<std::optional<u32>>("nested");
}

}  // namespace optional_test
