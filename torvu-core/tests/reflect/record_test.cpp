/*
 * Exercises types that declare their own field table with TORVU_REFLECT: plain and generic
 * records, variants, enumerations, and records that hold handles to themselves. Each table is read
 * back through ReflectRef and ReflectMut as listings, lookups, writes and debug text. Static
 * assertions and a handle test show that naming a record does not build its field table. The last
 * part gives several records a shared table body and compares every answer with that of the typed
 * table, so the two must stay interchangeable.
 */
#include "torvu-core/reflect/record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "fixtures.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/record_setter.hpp"
#include "torvu-core/reflect/shared_record.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-test/table_answers.hpp"

namespace record_test {
using namespace torvu;
using namespace reflect_fixtures;

// The one way to declare a reflected record: its field table inside the type.
class SpotLight {
 public:
  f32 hotspot_cone_angle = 0.5f;
  Rgba color;

  u32 flags() const { return flags_; }

 private:
  // Private, yet reflected: the table is declared inside the class, so it may name this member. It
  // is published there as "flags", without the trailing underscore.
  u32 flags_ = 0;

 public:
  TORVU_REFLECT(SpotLight, "torvu_impl::scene::light::SpotLight", "torvu-impl",
                reflect_doc(" A cone of light."),
                TORVU_FIELD(hotspot_cone_angle).min(0.0).max(3.14159).step(0.1),
                TORVU_FIELD(color).doc(" Colour of the light."),
                TORVU_FIELD_NAMED("flags", flags_).read_only().saved_as("Flags"))
};

TEST(RecordDeclaration, TableGivesListingLookupAndSavedNames) {
  SpotLight light;
  const ReflectRef view = ReflectRef::of(light);
  EXPECT_EQ(view.type_name(), "torvu_impl::scene::light::SpotLight");
  EXPECT_EQ(view.assembly_name(), "torvu-impl");
  EXPECT_EQ(view.doc(), " A cone of light.");
  EXPECT_EQ(field_names(view), (std::vector<std::string>{"hotspot_cone_angle", "color", "flags"}));

  u32 value = 0;
  // read_only() describes the field and does not block the write: set_field still succeeds, and
  // flags() then returns 5.
  ReflectMut::of(light).set_field("flags", make_reflect_box<u32>(5),
                                  [&](SetFieldResult r) { value = r ? 1 : 0; });
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(light.flags(), 5u);

  // A field has separate names for lookup, saving and display. Without saved_as the saved name
  // equals the field name, as for hotspot_cone_angle; the third entry is looked up as "flags" but
  // saved as "Flags".
  const auto& entries = Reflector<SpotLight>::entries;
  EXPECT_EQ(entries[0].saved_name, "hotspot_cone_angle");
  EXPECT_EQ(entries[2].saved_name, "Flags");
  EXPECT_EQ(entries[2].descriptor.name, "flags");
  EXPECT_EQ(entries[2].descriptor.display_name, "Flags");
}

TEST(RecordDeclaration, DebugTextFromTheTable) {
  Rgba color{1, 2, 3, 4};
  // The heading is Color, the last part of the reflected name torvu_core::color::Color, although
  // the C++ type is called Rgba. The alternate form puts each field on its own line, indented by
  // four spaces and followed by a comma.
  EXPECT_EQ(ReflectRef::of(color).debug(), "Color { r: 1, g: 2, b: 3, a: 4 }");
  EXPECT_EQ(ReflectRef::of(color).debug(true), "Color {\n    r: 1,\n    g: 2,\n    b: 3,\n    a: 4,\n}");
  Kind kind;
  EXPECT_EQ(ReflectRef::of(kind).debug(), "Kind { id: 0 }");
  Unique unique;
  EXPECT_EQ(ReflectRef::of(unique).debug(), "Unique");
}

template <class T>
struct Extent {
  T width{};
  T height{};
  // The name expression needs its own parentheses: the preprocessor would otherwise split it into
  // two macro arguments at the comma between the template arguments.
  TORVU_REFLECT(Extent, (generic_type_name_v<"torvu_math::Extent", T>), "torvu-math", TORVU_FIELD(width),
                TORVU_FIELD(height))
};

TEST(RecordDeclaration, GenericRecordsNameTheirArguments) {
  Extent<f32> a;
  Extent<usize> b;
  EXPECT_EQ(ReflectRef::of(a).type_name(), "torvu_math::Extent<f32>");
  EXPECT_EQ(ReflectRef::of(b).type_name(), "torvu_math::Extent<usize>");
  // Each instantiation is a type of its own, with its own name and id, although both come from one
  // declaration.
  EXPECT_NE(ReflectRef::of(a).type_id(), ReflectRef::of(b).type_id());
  EXPECT_EQ(field_address(ReflectRef::of(b), "height"), &b.height);
}

// -- variants

TEST(RecordVariant, ListsTheActiveCaseOnlyUnderCompositeNames) {
  // A default KeyKind is in its Constant case, which has no fields, so the listing is empty.
  KeyKind key;
  EXPECT_TRUE(field_names(ReflectRef::of(key)).empty());
  key.kind = Cubic{1.0f, 2.0f};
  // A variant's field is named by its case, an @ sign and the field, so equal field names in two
  // cases could not collide. The display name leaves the case out: Cubic@left_tangent is shown as
  // "Left Tangent".
  EXPECT_EQ(field_names(ReflectRef::of(key)),
            (std::vector<std::string>{"Cubic@left_tangent", "Cubic@right_tangent"}));
  ReflectRef::of(key).fields_ref([&](std::span<const FieldRef> fields) {
    EXPECT_EQ(fields[0].descriptor->display_name, "Left Tangent");
    EXPECT_EQ(fields[1].value.field_value_as_any_ref().ptr, &std::get<Cubic>(key.kind).right_tangent);
  });
  key.kind = Float{0.5f};
  // Float's one field is listed by position, as 0, although the C++ member is called value.
  EXPECT_EQ(field_names(ReflectRef::of(key)), (std::vector<std::string>{"Float@0"}));
  ReflectRef::of(key).fields_ref(
      [](std::span<const FieldRef> f) { EXPECT_EQ(f[0].descriptor->display_name, "0"); });
}

TEST(RecordVariant, ByNameSeesOnlyTheActiveCase) {
  KeyKind key{Cubic{1.0f, 2.0f}};
  EXPECT_EQ(field_address(ReflectRef::of(key), "Cubic@left_tangent"),
            &std::get<Cubic>(key.kind).left_tangent);
  // Neither the bare field name nor the name of a case that is not active finds anything, even
  // though Float@0 would be valid once the variant holds a Float.
  EXPECT_EQ(field_address(ReflectRef::of(key), "left_tangent"), nullptr);
  EXPECT_EQ(field_address(ReflectRef::of(key), "Float@0"), nullptr);
  bool ok = false;
  ReflectMut::of(key).set_field("Cubic@right_tangent", make_reflect_box<f32>(9.0f),
                                [&](SetFieldResult r) { ok = r.has_value(); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::get<Cubic>(key.kind).right_tangent, 9.0f);
}

TEST(RecordVariant, DebugTextIsTheCase) {
  KeyKind key;
  EXPECT_EQ(ReflectRef::of(key).debug(), "Constant");
  key.kind = Cubic{1.0f, 2.5f};
  // The three shapes of case print differently: a bare name without fields, braces with field
  // names, and parentheses for a field known by position.
  EXPECT_EQ(ReflectRef::of(key).debug(), "Cubic { left_tangent: 1.0, right_tangent: 2.5 }");
  key.kind = Float{1.5f};
  EXPECT_EQ(ReflectRef::of(key).debug(), "Float(1.5)");
  EXPECT_EQ(Reflector<KeyKind>::case_name(key), "Float");
}

TEST(RecordVariant, SetReplacesTheWholeValueWhicheverCase) {
  KeyKind key{Cubic{1.0f, 2.0f}};
  // Both values are KeyKind, so the types match and set may change the case. The box that comes
  // back holds the old value whole, still as Cubic with both tangents.
  auto result = ReflectMut::of(key).set(make_reflect_box(KeyKind{Float{3.0f}}));
  ASSERT_TRUE(result);
  EXPECT_EQ(std::get<Float>(key.kind).value, 3.0f);
  EXPECT_EQ((*result)->debug(), "Cubic { left_tangent: 1.0, right_tangent: 2.0 }");
}

TEST(RecordEnum, FieldlessEnumerationsHaveNoFieldsAndPrintTheirCase) {
  Orientation orientation = Orientation::Horizontal;
  const ReflectRef view = ReflectRef::of(orientation);
  EXPECT_EQ(view.type_name(), "torvu_ui::Orientation");
  EXPECT_EQ(view.assembly_name(), "torvu-ui");
  EXPECT_TRUE(field_names(view).empty());
  EXPECT_EQ(view.debug(), "Horizontal");
  // A value that matches no enumerator has no case name to print, so its number is printed
  // instead.
  EXPECT_EQ(ReflectRef::of(static_cast<Orientation>(7)).debug(), "7");
  ASSERT_TRUE(ReflectMut::of(orientation).set(make_reflect_box(Orientation::Vertical)));
  EXPECT_EQ(orientation, Orientation::Vertical);
}

// Scene and UI nodes name their relatives by handles of their own type: the record's field
// tables must not need the record's own type name while the record is being declared.
struct TreeNode {
  // TreeNode is still incomplete here, so Handle<TreeNode>, and a vector of such handles, must be
  // usable without the complete type.
  Handle<TreeNode> parent;
  std::vector<Handle<TreeNode>> children;
  TORVU_REFLECT(TreeNode, "test::TreeNode", "torvu-core", TORVU_FIELD(parent), TORVU_FIELD(children))
};

TEST(RecordDeclaration, FieldsMayBeHandlesOfTheRecordItself) {
  TreeNode node;
  std::string parent_type, children_type;
  ReflectRef::of(node).field("parent", [&](std::optional<ReflectRef> f) { parent_type = f->type_name(); });
  ReflectRef::of(node).field("children", [&](std::optional<ReflectRef> f) { children_type = f->type_name(); });
  EXPECT_EQ(parent_type, "torvu_core::pool::handle::Handle<test::TreeNode>");
  // Searches rather than compares, because the element's name sits inside the name of the vector
  // type.
  EXPECT_NE(children_type.find("torvu_core::pool::handle::Handle<test::TreeNode>"), std::string::npos);
}

// A field type without a reflector: building its table stops the compile ("this type is not
// reflected"), so this file compiles only while naming a record (its type name, a handle's name,
// its type id, derived types) leaves its field table and its fields' tables unmade.
struct Unreflected {
  int value = 0;
};
struct NamedOnly {
  // Any use of this record that needs its field table would have to reflect inner, which has no
  // reflector. Its name, assembly and derived types must therefore be available without the table.
  Unreflected inner;
  TORVU_REFLECT(NamedOnly, "test::NamedOnly", "torvu-core", reflect_derived<TreeNode>(), TORVU_FIELD(inner))
};
template <class T>
struct NamedGeneric {
  // Repeats the condition for a generic record, where the name is also assembled from the
  // argument's name.
  Unreflected inner;
  std::vector<Handle<NamedOnly>> handles;
  TORVU_REFLECT(NamedGeneric, (generic_type_name_v<"test::NamedGeneric", T>), "torvu-core", TORVU_FIELD(inner),
                TORVU_FIELD(handles))
};
// These are checked while compiling, so the names must be constant expressions. The nested case
// shows a handle's full name being embedded in the name of a generic record.
static_assert(type_name_v<NamedOnly> == "test::NamedOnly");
static_assert(type_name_v<Handle<NamedOnly>> == "torvu_core::pool::handle::Handle<test::NamedOnly>");
static_assert(type_name_v<NamedGeneric<Handle<NamedOnly>>> ==
              "test::NamedGeneric<torvu_core::pool::handle::Handle<test::NamedOnly>>");
static_assert(Reflector<NamedOnly>::assembly_name_text == "torvu-core");

TEST(RecordDeclaration, NamingARecordLeavesItsFieldTablesUnmade) {
  // A handle's own table names the record (its inner type name, derived types) and no more.
  Handle<NamedOnly> handle;
  const ReflectRef view = ReflectRef::of(handle);
  EXPECT_EQ(view.type_name(), "torvu_core::pool::handle::Handle<test::NamedOnly>");
  std::string inner;
  view.as_handle([&](std::optional<ReflectHandleRef> h) { inner = std::string(h->reflect_inner_type_name()); });
  EXPECT_EQ(inner, "test::NamedOnly");
  // Asked of the handle, the answer is the list declared by the record it refers to: NamedOnly
  // names TreeNode as its single derived type.
  const std::span<const TypeId> derived = view.query_derived_types();
  ASSERT_EQ(derived.size(), 1u);
  EXPECT_EQ(derived[0], TypeId::of<TreeNode>());
}

// A family of records whose tables share one body: every answer is the general builder's.
struct SharedHolder {};
template <class T>
struct SharedFamily {
  // The fields cover different table paths: a read-only number, a value whose type depends on T, a
  // variable written through a setter, and a list saved under another name. Only weight is a
  // variable, so a walk over variables should find one field.
  u32 count = 3;
  T value{};
  InheritableVariable<f32> weight{0.5f};
  std::vector<u32> marks{1, 2};

  TORVU_REFLECT(SharedFamily, (generic_type_name_v<"record_test::SharedFamily", T>), "torvu-core",
                reflect_doc(" One of a family."), reflect_derived<SharedHolder>(),
                TORVU_FIELD(count).read_only(), TORVU_FIELD(value).display_name("Value").doc(" The value."),
                TORVU_FIELD(weight).setter(), TORVU_FIELD(marks).saved_as("Marks"))
};
struct SharedLeaves {
  // Holds no variables, so it covers the table whose variable walk is empty.
  u8 a = 1;
  f64 b = 2.5;
  TORVU_REFLECT(SharedLeaves, "record_test::SharedLeaves", "torvu-core", TORVU_FIELD(a), TORVU_FIELD(b))
};
// Longer than a listing kept on the stack, every field but the last walked; it writes its own
// debug text.
struct SharedLong {
  // f0 to f33 make 34 variables, and tail brings the listing to 35 fields. Each default equals the
  // field's index.
  InheritableVariable<u8> f0{0}, f1{1}, f2{2}, f3{3}, f4{4}, f5{5}, f6{6}, f7{7}, f8{8};
  InheritableVariable<u8> f9{9}, f10{10}, f11{11}, f12{12}, f13{13}, f14{14}, f15{15}, f16{16}, f17{17};
  InheritableVariable<u8> f18{18}, f19{19}, f20{20}, f21{21}, f22{22}, f23{23}, f24{24}, f25{25}, f26{26};
  InheritableVariable<u8> f27{27}, f28{28}, f29{29}, f30{30}, f31{31}, f32{32}, f33{33};
  std::string tail = "end";
  // The returned texts differ from the usual field-by-field form, so a test can tell that this
  // method was used and that the alternate flag reached it.
  std::string debug(bool alternate) const { return alternate ? "SharedLong(long)" : "SharedLong"; }
  TORVU_REFLECT(SharedLong, "record_test::SharedLong", "torvu-core",
                TORVU_FIELD(f0), TORVU_FIELD(f1), TORVU_FIELD(f2), TORVU_FIELD(f3), TORVU_FIELD(f4),
                TORVU_FIELD(f5), TORVU_FIELD(f6), TORVU_FIELD(f7), TORVU_FIELD(f8), TORVU_FIELD(f9),
                TORVU_FIELD(f10), TORVU_FIELD(f11), TORVU_FIELD(f12), TORVU_FIELD(f13), TORVU_FIELD(f14),
                TORVU_FIELD(f15), TORVU_FIELD(f16), TORVU_FIELD(f17), TORVU_FIELD(f18), TORVU_FIELD(f19),
                TORVU_FIELD(f20), TORVU_FIELD(f21), TORVU_FIELD(f22), TORVU_FIELD(f23), TORVU_FIELD(f24),
                TORVU_FIELD(f25), TORVU_FIELD(f26), TORVU_FIELD(f27), TORVU_FIELD(f28), TORVU_FIELD(f29),
                TORVU_FIELD(f30), TORVU_FIELD(f31), TORVU_FIELD(f32), TORVU_FIELD(f33), TORVU_FIELD(tail))
};
// Marked for the shared body, with a reflector that adds nothing, and one that adds a listing.
struct MarkedPlain {
  u16 a = 7;
  InheritableVariable<f32> b{1.5f};
  TORVU_REFLECT(MarkedPlain, "record_test::MarkedPlain", "torvu-core", TORVU_FIELD(a), TORVU_FIELD(b))
};
struct MarkedOwnListing {
  u16 a = 7;
  TORVU_REFLECT(MarkedOwnListing, "record_test::MarkedOwnListing", "torvu-core", TORVU_FIELD(a))
};

}  // namespace record_test

namespace torvu {
// These specialisations must come before the first use that would instantiate the reflectors, so
// the namespace is closed above and reopened below, ahead of the tests. SharedHolder serves only
// as a derived type and has no fields, so an opaque reflector with a name is enough.
template <>
struct Reflector<record_test::SharedHolder> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "record_test::SharedHolder";
};
// Inherits the usual record reflector and adds just the SharedTable alias, which chooses the
// shared body for every T.
template <class T>
struct Reflector<record_test::SharedFamily<T>> : RecordReflector<record_test::SharedFamily<T>> {
  using SharedTable = reflect_detail::SharedRecordTable<record_test::SharedFamily<T>>;
};
template <>
struct Reflector<record_test::SharedLeaves> : RecordReflector<record_test::SharedLeaves> {
  using SharedTable = reflect_detail::SharedRecordTable<record_test::SharedLeaves>;
};
template <>
struct Reflector<record_test::SharedLong> : RecordReflector<record_test::SharedLong> {
  using SharedTable = reflect_detail::SharedRecordTable<record_test::SharedLong>;
};
// The other way to ask for the shared body: a trait on the type, with no reflector specialisation.
// MarkedPlain relies on it alone.
template <>
struct RecordTableShared<record_test::MarkedPlain> : std::true_type {};
template <>
struct RecordTableShared<record_test::MarkedOwnListing> : std::true_type {};
template <>
struct Reflector<record_test::MarkedOwnListing> : RecordReflector<record_test::MarkedOwnListing> {
  // Reports an empty listing although the record has the field a. The callback is still called
  // once, as callers of a listing expect.
  static void fields_ref(const record_test::MarkedOwnListing&, FieldsRefCallback f) { f({}); }
};
}  // namespace torvu
// The same two instantiations appear in the test's type list below; the weight field in each is
// declared with .setter().
TORVU_INSTANTIATE_SETTERS(record_test::SharedFamily<torvu::u8>)
TORVU_INSTANTIATE_SETTERS(record_test::SharedFamily<std::string>)

namespace record_test {

// Lists, finds, writes (through a setter too), copies, swaps and releases as the typed table
// does; a record whose fields hold no variables walks none.
TEST(SharedRecordTable, AnswersAsTheGeneralBuildersTable) {
  using table_answers::record_answers;
  using table_answers::typed_record_table;
  // The expected number of variables walked, keyed by reflected name because the loop below
  // handles one type at a time. A type added to the list needs an entry here, since at() throws
  // for a missing key.
  const std::map<std::string_view, usize> walked_fields{{type_name_v<SharedFamily<u8>>, 1},
                                                        {type_name_v<SharedFamily<std::string>>, 1},
                                                        {type_name_v<SharedLeaves>, 0},
                                                        {type_name_v<SharedLong>, 34},
                                                        {type_name_v<MarkedPlain>, 1}};
  using Shared = TypeList<SharedFamily<u8>, SharedFamily<std::string>, SharedLeaves, SharedLong, MarkedPlain>;
  for_each_type(Shared{}, [&]<class E>() {
    SCOPED_TRACE(std::string(type_name_v<E>));
    // The answers are collected as lines of text, once through the table in use and once through
    // the typed one. Comparing whole vectors also catches a missing, extra or reordered answer.
    const std::vector<std::string> answers = record_answers<E>(reflect_vtable<E>);
    EXPECT_EQ(answers, record_answers<E>(typed_record_table<E>()));
    // Equal answers alone would also hold if both tables walked nothing, so the lines that begin
    // with "walk " are counted against a fixed number.
    const usize walked = std::count_if(answers.begin(), answers.end(),
                                       [](const std::string& a) { return a.starts_with("walk "); });
    EXPECT_EQ(walked, walked_fields.at(type_name_v<E>));
  });
  // Different function addresses prove that the shared body is really in use; otherwise the
  // comparison above would set the typed table against itself.
  EXPECT_NE(reflect_vtable<SharedLeaves>.fields_ref, typed_record_table<SharedLeaves>().fields_ref);
  // A marked type takes the shared body only while its reflector adds nothing to the table.
  EXPECT_NE(reflect_vtable<MarkedPlain>.fields_ref, typed_record_table<MarkedPlain>().fields_ref);
  EXPECT_EQ(reflect_vtable<MarkedOwnListing>.fields_ref, typed_record_table<MarkedOwnListing>().fields_ref);
}

// A listing longer than the stack keeps reaches every field, in order, in both walks.
TEST(SharedRecordTable, ListsALongRecordWhole) {
  SharedLong value;
  const ReflectMut view = ReflectMut::of(value);
  std::vector<std::string_view> listed;
  std::vector<std::string_view> walked;
  view.fields_ref([&](std::span<const FieldRef> list) {
    for (const FieldRef& f : list) listed.push_back(f.name());
  });
  view.variable_fields_mut([&](std::span<FieldMut> list) {
    for (FieldMut& f : list) {
      walked.push_back(f.name());
      // Modifies each variable through the walk, so that the check on f33 below shows the views
      // reach the object itself and not copies.
      f.value.field_value_as_reflect_mut().as_inheritable_variable_mut([](auto variable) {
        ASSERT_TRUE(variable);
        variable->mark_modified();
      });
    }
  });
  ASSERT_EQ(listed.size(), 35u);
  EXPECT_EQ(listed.front(), "f0");
  EXPECT_EQ(listed[33], "f33");
  EXPECT_EQ(listed.back(), "tail");
  // The walk must equal the full listing without its last entry, in the same order: tail is a
  // string, not a variable.
  EXPECT_EQ(walked, std::vector<std::string_view>(listed.begin(), listed.end() - 1));
  EXPECT_TRUE(value.f33.is_modified());
  EXPECT_EQ(view.debug(true), "SharedLong(long)");

  // Every value's listing reaches its own fields, whichever value was listed first.
  for (int round = 0; round < 2; ++round) {
    // A new object each round, listed after value. If addresses found for an earlier object were
    // reused, the comparisons with f0 and tail would fail.
    const auto other = std::make_unique<SharedLong>();
    ReflectRef::of(*other).fields_ref([&](std::span<const FieldRef> list) {
      ASSERT_EQ(list.size(), 35u);
      EXPECT_EQ(list[0].value.field_value_as_reflect().data(), &other->f0);
      EXPECT_EQ(list[34].value.field_value_as_reflect().data(), &other->tail);
      // The entry must also carry the table of its own type, since a right address with a wrong
      // table would read the string as something else.
      EXPECT_EQ(list[34].value.field_value_as_reflect().vtable(), &reflect_vtable<std::string>);
    });
  }
}

}  // namespace record_test
