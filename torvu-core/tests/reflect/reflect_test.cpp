/*
 * Tests the basic reflection interface on leaves, containers, records and inheritable variables:
 * replacing a whole value, writing one field by name, finding fields, listing them with their
 * descriptors, copying, and converting to an untyped box. Two helpers carry much of the load:
 * set_field turns a callback result into a plain struct, and views_of records which sub-interfaces
 * a value offers. Address comparisons recur throughout, because they show that a view refers to
 * the original object and that a refused box is handed back.
 */
#include "torvu-core/reflect/reflect.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace reflect_test {
using namespace torvu;
using namespace reflect_fixtures;

// -- set: the whole value, only from the same type

template <class Receiver, class Given>
void expect_set(Receiver initial, Given given, bool accepted) {
  // Puts the type pair in every failure message, since all the calls share these checks.
  SCOPED_TRACE(std::string(type_name_v<Receiver>) + " <- " + std::string(type_name_v<Given>));
  Receiver receiver = initial;
  ReflectBox box = ReflectBox::make<Given>(given);
  // Taken before the box is moved into set. The object keeps its address when its box moves, so a
  // refusal can be recognised as returning the very same object.
  const void* given_address = box->data();
  SetResult result = ReflectMut::of(receiver).set(std::move(box));
  ASSERT_EQ(result.has_value(), accepted);
  // On acceptance the result is a box with the receiver's old value, so nothing is lost by the
  // replacement.
  if (accepted) {
    ASSERT_EQ(result->type_id(), TypeId::of<Receiver>());
    EXPECT_TRUE(*static_cast<const Receiver*>(result->get().data()) == initial);
    // This branch is compiled for every pair, including those that are refused at run time.
    // Comparing Rgba with u8, for instance, need not compile, so the comparison is kept to equal
    // types.
    if constexpr (std::is_same_v<Receiver, Given>) {
      EXPECT_TRUE(receiver == given);
    }
  } else {
    // On refusal the same box comes back with its value intact, and the receiver is unchanged.
    EXPECT_EQ(result.error()->data(), given_address);
    EXPECT_EQ(result.error().type_id(), TypeId::of<Given>());
    EXPECT_TRUE(*static_cast<const Given*>(result.error()->data()) == given);
    EXPECT_TRUE(receiver == initial);
  }
}

TEST(ReflectSet, AcceptsExactlyTheReceiversType) {
  expect_set<f32, f32>(1.0f, 2.0f, true);
  expect_set<f32, f64>(1.0f, 2.0, false);
  expect_set<u32, u32>(1, 2, true);
  expect_set<u32, u64>(1, 2, false);
  // usize and u64 are separate types to reflection even where they have the same width, and so are
  // isize and i64. Identity of type decides, never whether the value would fit.
  expect_set<usize, u64>(1, 2, false);
  expect_set<u64, usize>(1, 2, false);
  expect_set<isize, i64>(1, 2, false);
  expect_set<std::string, std::string>("a", "b", true);
  expect_set<Rgba, Rgba>(Rgba{}, Rgba{1, 2, 3, 4}, true);
  expect_set<Rgba, u8>(Rgba{}, 3, false);
  // Containers are matched by their complete type, so the element type counts too: a vector of u64
  // is no substitute for a vector of u32.
  expect_set<std::vector<u32>, std::vector<u32>>({1}, {2, 3}, true);
  expect_set<std::vector<u32>, std::vector<u64>>({1}, {2, 3}, false);
}

TEST(ReflectSet, AnOptionalIsNotItsValue) {
  f32 plain = 1.0f;
  // The box holds an optional that contains 2.0, not a bare f32. set does not unwrap it, and the
  // second half shows that it does not wrap a plain value either.
  auto refused = ReflectMut::of(plain).set(ReflectBox::make<std::optional<f32>>(2.0f));
  EXPECT_FALSE(refused.has_value());
  std::optional<f32> optional;
  auto refused_too = ReflectMut::of(optional).set(ReflectBox::make<f32>(2.0f));
  EXPECT_FALSE(refused_too.has_value());
  EXPECT_EQ(plain, 1.0f);
  EXPECT_FALSE(optional.has_value());
}

// -- set_field

struct SetFieldOutcome {
  // Three outcomes are told apart: ok, missing, or a wrong_type that is not empty. The fields not
  // concerned keep their defaults.
  bool ok = false;
  bool missing = false;
  std::string missing_name;
  std::string wrong_type;
  // Set on a refusal when the error holds the very object that was offered; after a success it
  // stays false.
  bool value_came_back = false;
  std::string previous;  // debug text of the previous value
};

// Calls set_field on the target and copies what the callback sees into a struct, so that tests can
// check it afterwards in ordinary statements. The box is consumed either way.
SetFieldOutcome set_field(ReflectMut target, std::string_view name, ReflectBox value) {
  SetFieldOutcome outcome;
  // Must be read before the move below, after which value no longer holds the object.
  const void* given = value->data();
  int calls = 0;
  target.set_field(name, std::move(value), [&](SetFieldResult result) {
    ++calls;
    if (result) {
      outcome.ok = true;
      outcome.previous = (*result)->debug();
      return;
    }
    // Both kinds of error carry the refused value, so the address is compared before the kinds are
    // separated.
    FieldSetError& error = result.error();
    outcome.value_came_back = error.value()->data() == given;
    if (auto* missing = std::get_if<FieldSetError::MissingField>(&error.error)) {
      outcome.missing = true;
      outcome.missing_name = missing->name;
    } else {
      // std::get throws if the error is a kind other than the two handled here, so a new kind
      // would fail loudly.
      outcome.wrong_type = std::string(std::get<FieldSetError::WrongValueType>(error.error).type_name);
    }
  });
  EXPECT_EQ(calls, 1);
  return outcome;
}

TEST(ReflectSetField, OutcomesByNameAndValueType) {
  Rgba color;
  auto ok = set_field(ReflectMut::of(color), "g", make_reflect_box<u8>(7));
  EXPECT_TRUE(ok.ok);
  // Every channel of a default Rgba is 255, which is why the old value of g prints as 255.
  EXPECT_EQ(ok.previous, "255");
  EXPECT_EQ(color.g, 7);

  auto wrong_case = set_field(ReflectMut::of(color), "G", make_reflect_box<u8>(9));
  EXPECT_TRUE(wrong_case.missing);
  EXPECT_EQ(wrong_case.missing_name, "G");
  EXPECT_TRUE(wrong_case.value_came_back);

  auto empty = set_field(ReflectMut::of(color), "", make_reflect_box<u8>(9));
  EXPECT_TRUE(empty.missing);
  EXPECT_EQ(empty.missing_name, "");

  auto wrong_type = set_field(ReflectMut::of(color), "g", make_reflect_box<f32>(1.0f));
  EXPECT_EQ(wrong_type.wrong_type, "u8");
  EXPECT_TRUE(wrong_type.value_came_back);
  // Of the four calls just the first was accepted, so g is 7 and the other channels keep their
  // default.
  EXPECT_EQ(color, (Rgba{255, 7, 255, 255}));
}

TEST(ReflectSetField, IgnoresReadOnlyAndTakesTheFirstOfTwoNames) {
  Lamp lamp;
  // The descriptor of serial says read_only, but that is information for callers; set_field writes
  // the field all the same.
  EXPECT_TRUE(set_field(ReflectMut::of(lamp), "serial", make_reflect_box<u32>(42)).ok);
  EXPECT_EQ(lamp.serial(), 42u);

  // Both members are reflected under the name x. The search stops at the first match, so first
  // becomes 5 and second keeps its 2.
  Twins twins;
  EXPECT_TRUE(set_field(ReflectMut::of(twins), "x", make_reflect_box<i32>(5)).ok);
  EXPECT_EQ(twins.first, 5);
  EXPECT_EQ(twins.second, 2);
}

TEST(ReflectSetField, WrongTypeNamesTheFieldsReflectedType) {
  // An inheritable field reports the wrapped type's name, as its own reflection does.
  Lamp lamp;
  EXPECT_EQ(set_field(ReflectMut::of(lamp), "intensity", make_reflect_box<u32>(1)).wrong_type, "f32");
}

TEST(ReflectSetField, SelfOnLeavesIsTheWholeValue) {
  f32 number = 1.5f;
  auto ok = set_field(ReflectMut::of(number), "self", make_reflect_box<f32>(2.5f));
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.previous, "1.5");
  EXPECT_EQ(number, 2.5f);
  // The name "self" is found, so the complaint is about the type; with "Self" the lookup itself
  // fails.
  EXPECT_EQ(set_field(ReflectMut::of(number), "self", make_reflect_box<f64>(1.0)).wrong_type, "f32");
  EXPECT_TRUE(set_field(ReflectMut::of(number), "Self", make_reflect_box<f32>(1.0f)).missing);

  std::vector<u32> list{1};
  // The offered value has exactly the list's type, yet the call fails, because a vector has no
  // field called "self".
  EXPECT_TRUE(set_field(ReflectMut::of(list), "self", make_reflect_box(std::vector<u32>{})).missing);
}

// -- field / field_mut

TEST(ReflectField, MatchesWholeNamesExactly) {
  Rgba color;
  const ReflectRef view = ReflectRef::of(color);
  EXPECT_EQ(field_address(view, "b"), &color.b);
  EXPECT_EQ(field_address(view, "B"), nullptr);
  EXPECT_EQ(field_address(view, ""), nullptr);
  // A name that merely begins with a field's name must not match, so "bb" does not find b.
  EXPECT_EQ(field_address(view, "bb"), nullptr);
  EXPECT_EQ(field_address(view, "self"), nullptr);
}

TEST(ReflectField, SelfAnswersForLeavesFixedArraysAndMapsOnly) {
  f32 number = 0;
  std::string text;
  std::array<f32, 3> fixed{};
  std::unordered_map<std::string, f32> map;
  std::vector<f32> list;
  Orientation orientation = Orientation::Vertical;
  EXPECT_EQ(field_address(ReflectRef::of(number), "self"), &number);
  EXPECT_EQ(field_address(ReflectRef::of(text), "self"), &text);
  EXPECT_EQ(field_address(ReflectRef::of(fixed), "self"), &fixed);
  EXPECT_EQ(field_address(ReflectRef::of(map), "self"), &map);
  // A vector and an enumeration give no "self", while a fixed array and a map do. Code that looks
  // for a whole value by this name cannot count on it for every type without listed fields.
  EXPECT_EQ(field_address(ReflectRef::of(list), "self"), nullptr);
  EXPECT_EQ(field_address(ReflectRef::of(orientation), "self"), nullptr);
  EXPECT_EQ(field_address(ReflectRef::of(number), "x"), nullptr);
}

TEST(ReflectField, MutableFieldChangesTheObject) {
  Lamp lamp;
  int calls = 0;
  ReflectMut::of(lamp).field_mut("hotspot_cone_angle", [&](std::optional<ReflectMut> field) {
    ++calls;
    ASSERT_TRUE(field);
    // Setting through the view passed to the callback writes straight into lamp, as the check
    // after the call confirms.
    ASSERT_TRUE(field->set(make_reflect_box<f32>(1.25f)));
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lamp.hotspot_cone_angle, 1.25f);
}

// -- listings and descriptors

TEST(ReflectFields, RecordListsDescriptorsInDeclarationOrder) {
  Rgba color;
  int calls = 0;
  ReflectRef::of(color).fields_ref([&](std::span<const FieldRef> fields) {
    ++calls;
    ASSERT_EQ(fields.size(), 4u);
    const char* names[] = {"r", "g", "b", "a"};
    const char* labels[] = {"R", "G", "B", "A"};
    // The labels are derived from the names by capitalising them, so r is shown as R. Nothing else
    // was declared for these fields, so the remaining attributes must be empty.
    for (usize i = 0; i < 4; ++i) {
      EXPECT_EQ(fields[i].descriptor->name, names[i]);
      EXPECT_EQ(fields[i].descriptor->display_name, labels[i]);
      EXPECT_EQ(fields[i].descriptor->doc, "");
      EXPECT_EQ(fields[i].descriptor->tag, "");
      EXPECT_FALSE(fields[i].descriptor->minimum || fields[i].descriptor->maximum ||
                   fields[i].descriptor->step);
      EXPECT_FALSE(fields[i].descriptor->read_only || fields[i].descriptor->fixed_collection);
    }
    EXPECT_EQ(fields[2].value.field_value_as_any_ref().ptr, &color.b);
  });
  EXPECT_EQ(calls, 1);
}

TEST(ReflectFields, DescriptorsCarryDeclaredAttributes) {
  Lamp lamp;
  EXPECT_EQ(field_names(ReflectRef::of(lamp)),
            (std::vector<std::string>{"hotspot_cone_angle", "color", "intensity", "range", "layers",
                                      "position", "tags", "serial"}));
  // The indexes 0 and 7 rely on the declaration order checked just above; inserting a field in
  // Lamp shifts them.
  ReflectRef::of(lamp).fields_ref([&](std::span<const FieldRef> fields) {
    const FieldDescriptor& cone = *fields[0].descriptor;
    EXPECT_EQ(cone.display_name, "Hotspot Cone Angle");
    EXPECT_EQ(cone.minimum, 0.0);
    EXPECT_EQ(cone.maximum, 3.14159);
    EXPECT_EQ(cone.step, 0.1);
    EXPECT_EQ(cone.doc, " Cone angle.");
    EXPECT_FALSE(cone.precision);
    const FieldDescriptor& serial = *fields[7].descriptor;
    EXPECT_TRUE(serial.read_only);
    // This label was declared explicitly: derived from the name serial it would be "Serial", in
    // the way hotspot_cone_angle becomes "Hotspot Cone Angle".
    EXPECT_EQ(serial.display_name, "Serial Number");
  });
}

TEST(ReflectFields, DescriptorsAreTheSameStaticsOnEveryListing) {
  Rgba one;
  Rgba two;
  // The pointer is kept after its callback has returned and compared during the listing of another
  // object. That works because descriptors belong to the type, not to a value or a listing.
  const FieldDescriptor* first = nullptr;
  ReflectRef::of(one).fields_ref([&](std::span<const FieldRef> f) { first = f[1].descriptor; });
  ReflectRef::of(two).fields_ref([&](std::span<const FieldRef> f) { EXPECT_EQ(f[1].descriptor, first); });
}

TEST(ReflectFields, WritingThroughTheMutableListingChangesTheObject) {
  Rgba color;
  ReflectMut::of(color).fields_mut([](std::span<FieldMut> fields) {
    for (FieldMut& field : fields) {
      // The downcast must name the field's exact type, u8 here, and its result points into color.
      if (field.name() == "g") *field.value.field_value_as_any_mut().downcast<u8>() = 7;
    }
  });
  EXPECT_EQ(color.g, 7);
}

TEST(ReflectFields, FieldValueSeesTheDeclaredTypeNotTheWrappedOne) {
  Lamp lamp;
  ReflectRef::of(lamp).fields_ref([&](std::span<const FieldRef> fields) {
    // An inheritable variable has two faces. The field value reports the declared type,
    // InheritableVariable<f32>, and points to the whole variable; its reflection looks through to
    // the wrapped f32. Code that downcasts the field value must use the declared type.
    const FieldValueRef intensity = fields[2].value;
    EXPECT_EQ(intensity.type_name(), "torvu_core::variable::InheritableVariable<f32>");
    EXPECT_EQ(intensity.field_value_as_reflect().type_name(), "f32");
    EXPECT_EQ(intensity.type_id(), TypeId::of<InheritableVariable<f32>>());
    EXPECT_EQ(intensity.field_value_as_any_ref().type_id(), TypeId::of<InheritableVariable<f32>>());
    EXPECT_EQ(intensity.field_value_as_any_ref().ptr, &lamp.intensity);
    EXPECT_EQ(fields[1].value.type_name(), "torvu_core::color::Color");
  });
  Rgba color;
  ReflectRef::of(color).fields_ref(
      [](std::span<const FieldRef> f) { EXPECT_EQ(f[0].value.type_name(), "u8"); });
}

TEST(ReflectFields, LeavesAndListsHaveNone) {
  f32 number = 0;
  // The list has two elements and still no fields: elements are reached through the array and list
  // views, not by listing.
  std::vector<u32> list{1, 2};
  EXPECT_TRUE(field_names(ReflectRef::of(number)).empty());
  EXPECT_TRUE(field_names(ReflectRef::of(list)).empty());
}

// -- what a value is

TEST(ReflectTypeInfo, TypeNamesAreStaticTexts) {
  struct Case {
    std::string_view actual;
    std::string_view expected;
  };
  // Compound names are built from the names of their parts. For nested arrays the inner one is
  // written first, so an array of one array of two u8 gives [[u8; 2]; 1]. A few names differ from
  // C++: char32_t is char and monostate is ().
  const Case cases[] = {
      {type_name_v<f32>, "f32"},
      {type_name_v<f64>, "f64"},
      {type_name_v<u32>, "u32"},
      {type_name_v<u64>, "u64"},
      {type_name_v<usize>, "usize"},
      {type_name_v<i64>, "i64"},
      {type_name_v<isize>, "isize"},
      {type_name_v<i8>, "i8"},
      {type_name_v<bool>, "bool"},
      {type_name_v<char32_t>, "char"},
      {type_name_v<std::monostate>, "()"},
      {type_name_v<std::string>, "std::string"},
      {type_name_v<ImmutableString>, "torvu_core::sstorage::ImmutableString"},
      {type_name_v<std::array<f32, 3>>, "[f32; 3]"},
      {type_name_v<std::array<std::array<f64, 4>, 4>>, "[[f64; 4]; 4]"},
      {type_name_v<std::array<std::array<u8, 2>, 1>>, "[[u8; 2]; 1]"},
      {type_name_v<std::vector<f32>>, "std::vector<f32>"},
      {type_name_v<std::optional<Rgba>>, "std::optional<torvu_core::color::Color>"},
      {type_name_v<std::unordered_map<std::string, f32>>, "std::unordered_map<std::string, f32, std::hash>"},
      {type_name_v<InheritableVariable<f32>>, "torvu_core::variable::InheritableVariable<f32>"},
      {type_name_v<InheritableVariable<isize>>, "torvu_core::variable::InheritableVariable<isize>"},
      {type_name_v<Rgba>, "torvu_core::color::Color"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);

  f32 a = 0;
  f32 b = 1;
  // Compares the address of the text, not its content: two values of one type must share a single
  // stored name.
  EXPECT_EQ(ReflectRef::of(a).type_name().data(), ReflectRef::of(b).type_name().data());
}

TEST(ReflectTypeInfo, AssemblyAndDocTexts) {
  f32 number = 0;
  std::vector<f32> list;
  Rgba color;
  Lamp lamp;
  EXPECT_EQ(ReflectRef::of(number).assembly_name(), "torvu-core");
  EXPECT_EQ(ReflectRef::of(list).assembly_name(), "torvu-core");
  EXPECT_EQ(ReflectRef::of(color).assembly_name(), "torvu-core");
  EXPECT_EQ(ReflectRef::of(lamp).assembly_name(), "torvu-impl");
  EXPECT_EQ(ReflectRef::of(color).doc(), "");
  // Doc lines are joined by a newline, and the space that begins each line is kept.
  EXPECT_EQ(ReflectRef::of(lamp).doc(), " A light.\n Second line.");
}

TEST(ReflectTypeInfo, DerivedTypesAreOneStaticList) {
  Kind kind;
  const auto first = ReflectRef::of(kind).query_derived_types();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], TypeId::of<Node>());
  // The second value is a temporary that is gone after this statement. The list must not depend on
  // it, and an equal data pointer shows that both values return the same storage.
  EXPECT_EQ(ReflectRef::of(Kind{}).query_derived_types().data(), first.data());
  Rgba color;
  EXPECT_TRUE(ReflectRef::of(color).query_derived_types().empty());
}

TEST(ReflectCopy, TryCloneBoxCopiesOrGivesNone) {
  f32 number = 2.5f;
  std::optional<ReflectBox> copy = ReflectRef::of(number).try_clone_box();
  ASSERT_TRUE(copy);
  // A copy must live at another address, or a change to one would show in the other.
  EXPECT_NE((*copy)->data(), &number);
  EXPECT_EQ(*static_cast<const f32*>((*copy)->data()), 2.5f);

  Unique unique;
  EXPECT_FALSE(ReflectRef::of(unique).try_clone_box());
  std::vector<Unique> uniques;
  // The vector is empty, so there is nothing that could fail to copy, but the answer is still
  // none: it depends on the element type, not on the contents.
  EXPECT_FALSE(ReflectRef::of(uniques).try_clone_box());

  Lamp lamp;
  lamp.layers = {4, 5};
  auto lamp_copy = ReflectRef::of(lamp).try_clone_box();
  ASSERT_TRUE(lamp_copy);
  EXPECT_EQ(static_cast<const Lamp*>((*lamp_copy)->data())->layers, lamp.layers);
}

TEST(ReflectAny, IntoAnyKeepsTheObject) {
  ReflectBox box = make_reflect_box<u32>(9);
  const void* address = box->data();
  // into_any gives up the reflected box and passes on the object it owns without copying it, so
  // the address recorded above still holds.
  AnyBox any = std::move(box).into_any();
  EXPECT_EQ(any.type_id(), TypeId::of<u32>());
  EXPECT_EQ(any.get().ptr, address);
  auto typed = std::move(any).downcast<u32>();
  ASSERT_TRUE(typed);
  // Two dereferences: one for the result of the downcast, the next for the box inside it.
  EXPECT_EQ(**typed, 9u);
}

TEST(ReflectAny, RawViewIsAlwaysTheValueItself) {
  InheritableVariable<f32> variable(2.0f);
  const ReflectRef view = ReflectRef::of(variable);
  // as_any_raw and type_id speak of the variable itself, whereas as_any further down passes on the
  // wrapped f32. Whoever needs the stored object must take the raw view.
  EXPECT_EQ(view.as_any_raw().type_id(), TypeId::of<InheritableVariable<f32>>());
  EXPECT_EQ(view.type_id(), TypeId::of<InheritableVariable<f32>>());
  int calls = 0;
  view.as_any([&](AnyRef any) {
    ++calls;
    EXPECT_EQ(any.type_id(), TypeId::of<f32>());
    EXPECT_EQ(any.ptr, &variable.get());
  });
  EXPECT_EQ(calls, 1);
}

// -- which sub-interfaces each shape offers

struct Views {
  bool array = false, list = false, map = false, variable = false, handle = false;
  // Compares all five flags, so a view that is offered unexpectedly fails a test just as a missing
  // one does.
  friend bool operator==(const Views&, const Views&) = default;
};

// Asks for every sub-interface twice, read-only and mutable, and returns which were offered. The
// two sets of answers must agree, so callers need to check just one.
Views views_of(ReflectMut value) {
  Views v;
  int calls = 0;
  value.as_array([&](std::optional<ReflectArrayRef> x) { ++calls, v.array = x.has_value(); });
  value.as_list([&](std::optional<ReflectListRef> x) { ++calls, v.list = x.has_value(); });
  value.as_hash_map([&](std::optional<ReflectHashMapRef> x) { ++calls, v.map = x.has_value(); });
  value.as_inheritable_variable(
      [&](std::optional<ReflectInheritableVariableRef> x) { ++calls, v.variable = x.has_value(); });
  value.as_handle([&](std::optional<ReflectHandleRef> x) { ++calls, v.handle = x.has_value(); });
  Views m;
  value.as_array_mut([&](std::optional<ReflectArrayMut> x) { ++calls, m.array = x.has_value(); });
  value.as_list_mut([&](std::optional<ReflectListMut> x) { ++calls, m.list = x.has_value(); });
  value.as_hash_map_mut([&](std::optional<ReflectHashMapMut> x) { ++calls, m.map = x.has_value(); });
  value.as_inheritable_variable_mut(
      [&](std::optional<ReflectInheritableVariableMut> x) { ++calls, m.variable = x.has_value(); });
  value.as_handle_mut([&](std::optional<ReflectHandleMut> x) { ++calls, m.handle = x.has_value(); });
  // Each accessor must call back exactly once even when it has no view to offer, in which case it
  // passes an empty optional: five read-only and five mutable calls make 10.
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(v, m) << "read-only and mutable accessors disagree";
  return v;
}

TEST(ReflectViews, EachShapeOffersItsOwnViews) {
  f32 number = 0;
  std::vector<u32> list;
  std::array<f32, 3> fixed{};
  std::unordered_map<std::string, f32> map;
  std::optional<f32> optional = 1.0f;
  Rgba record;
  InheritableVariable<f32> variable;
  InheritableVariable<std::vector<u32>> variable_list;
  EXPECT_EQ(views_of(ReflectMut::of(number)), Views{});
  // A growable list is also an array, while a fixed array is not a list. An optional offers none
  // of these views, even when it holds a value.
  EXPECT_EQ(views_of(ReflectMut::of(list)), (Views{.array = true, .list = true}));
  EXPECT_EQ(views_of(ReflectMut::of(fixed)), Views{.array = true});
  EXPECT_EQ(views_of(ReflectMut::of(map)), Views{.map = true});
  EXPECT_EQ(views_of(ReflectMut::of(optional)), Views{});
  EXPECT_EQ(views_of(ReflectMut::of(record)), Views{});
  EXPECT_EQ(views_of(ReflectMut::of(variable)), Views{.variable = true});
  // A variable adds its own view to those of the value it wraps, so a wrapped vector answers as
  // array, list and variable at once.
  EXPECT_EQ(views_of(ReflectMut::of(variable_list)), (Views{.array = true, .list = true, .variable = true}));
}

}  // namespace reflect_test
