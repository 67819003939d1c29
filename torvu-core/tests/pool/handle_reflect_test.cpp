/*
 * Checks how pool handles look through reflection: Handle<Button>, which knows its element type,
 * and ErasedHandle, which doesn't. ReflectRef and ReflectMut views pass their answers to
 * callbacks, so read_field and write_field carry the result out in an optional. Both handles show
 * an index and a generation that can be read, written and replaced as a whole, and a refused write
 * hands the given box back and leaves the handle as it was. Of the two, the typed one alone
 * answers as_handle.
 */
#include "torvu-core/pool/handle_reflect.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "torvu-core/reflect/record.hpp"

namespace torvu::handle_reflect_test {
namespace {

// Declared ahead because Button names it in reflect_derived before its definition.
struct UiNode;  // the holder a widget kind may stand behind
struct Button {
  u32 clicks = 0;
  TORVU_REFLECT(Button, "torvu_ui::button::Button", "torvu-ui", TORVU_FIELD(clicks),
                reflect_derived<UiNode>())
};
struct UiNode {
  TORVU_REFLECT(UiNode, "torvu_ui::node::UiNode", "torvu-ui")
};

using ButtonHandle = Handle<Button>;

// The u32 a by-name read gives, or none.
template <class H>
std::optional<u32> read_field(const H& h, std::string_view name) {
  std::optional<u32> out;
  ReflectRef::of(h).field(name, [&](std::optional<ReflectRef> value) {
    if (value) out = *value->as_any_raw().downcast<u32>();
  });
  return out;
}

template <class H>
std::optional<SetFieldResult> write_field(H& h, std::string_view name, ReflectBox value) {
  // There are two layers: the outer optional stays empty if the callback was not run, and the
  // inner result tells whether the field was set. The tests therefore check the optional before
  // has_value().
  std::optional<SetFieldResult> out;
  ReflectMut::of(h).set_field(name, std::move(value), [&](SetFieldResult r) { out.emplace(std::move(r)); });
  return out;
}

TEST(HandleReflect, NamesDocsAndFieldDescriptors) {
  const ButtonHandle typed(5, 2);
  const ErasedHandle erased(5, 2);
  EXPECT_EQ(ReflectRef::of(typed).type_name(), "torvu_core::pool::handle::Handle<torvu_ui::button::Button>");
  EXPECT_EQ(ReflectRef::of(erased).type_name(), "torvu_core::pool::handle::ErasedHandle");
  EXPECT_EQ(ReflectRef::of(typed).doc(), "");
  EXPECT_EQ(ReflectRef::of(erased).doc(), " Type-erased handle.");
  EXPECT_EQ(ReflectRef::of(typed).assembly_name(), "torvu-core");
  EXPECT_EQ(ReflectRef::of(erased).assembly_name(), "torvu-core");

  struct Expected {
    const char* name;
    const char* display_name;
    bool read_only;
    const char* doc;
    u32 value;
  };
  // Fields are compared by position, so their order counts. The length is asserted first because
  // the loop uses the size of fields to index expected; a failure there leaves just the inner
  // callback.
  auto check = [](ReflectRef view, std::vector<Expected> expected) {
    view.fields_ref([&](std::span<const FieldRef> fields) {
      ASSERT_EQ(fields.size(), expected.size());
      for (usize i = 0; i < fields.size(); ++i) {
        const FieldDescriptor& d = *fields[i].descriptor;
        EXPECT_EQ(d.name, expected[i].name);
        EXPECT_EQ(d.display_name, expected[i].display_name);
        EXPECT_EQ(d.read_only, expected[i].read_only);
        EXPECT_EQ(d.doc, expected[i].doc);
        EXPECT_EQ(d.tag, "");
        EXPECT_FALSE(d.minimum || d.maximum || d.step || d.precision || d.fixed_collection);
        EXPECT_EQ(fields[i].value.type_name(), "u32");
        EXPECT_EQ(*fields[i].cast_value<u32>().value(), expected[i].value);
      }
    });
  };
  // The typed handle has capitalized field names and editable fields without docs. The erased one
  // has lowercase names, the same display names, read-only flags and docs that keep their leading
  // space.
  check(ReflectRef::of(typed),
        {{"Index", "Index", false, "", 5}, {"Generation", "Generation", false, "", 2}});
  check(ReflectRef::of(erased), {{"index", "Index", true, " Index of object in pool.", 5},
                                 {"generation", "Generation", true,
                                  " Generation number, if it is same as generation of pool record at index "
                                  "of handle then this is valid "
                                  "handle.",
                                  2}});
}

TEST(HandleReflect, FieldsAreTheHandlesOwnStorage) {
  ButtonHandle h(5, 2);
  // Position 1 is the generation. Writing through the view changes h itself, so the index stays 5
  // and the 2 becomes 8.
  ReflectMut::of(h).fields_mut(
      [](std::span<FieldMut> fields) { *fields[1].value.field_value_as_any_mut().downcast<u32>() = 8; });
  EXPECT_EQ(h, ButtonHandle(5, 8));
  // Handles of different element types share one pair of descriptors.
  const FieldDescriptor* of_button = nullptr;
  const FieldDescriptor* of_int = nullptr;
  ReflectRef::of(h).fields_ref([&](std::span<const FieldRef> f) { of_button = f[0].descriptor; });
  ReflectRef::of(Handle<UiNode>()).fields_ref([&](std::span<const FieldRef> f) { of_int = f[0].descriptor; });
  EXPECT_EQ(of_button, of_int);
}

TEST(HandleReflect, ByNameAccessIsCaseSensitive) {
  const ButtonHandle typed(5, 2);
  const ErasedHandle erased(5, 2);
  EXPECT_EQ(read_field(typed, "Index"), 5u);
  EXPECT_EQ(read_field(typed, "Generation"), 2u);
  EXPECT_EQ(read_field(typed, "index"), std::nullopt);
  EXPECT_EQ(read_field(erased, "index"), 5u);
  EXPECT_EQ(read_field(erased, "generation"), 2u);
  EXPECT_EQ(read_field(erased, "Index"), std::nullopt);

  ErasedHandle writable = erased;
  ReflectMut::of(writable).field_mut("index", [](std::optional<ReflectMut> v) {
    ASSERT_TRUE(v);
    *v->as_any_raw_mut().downcast<u32>() = 6;
  });
  EXPECT_EQ(writable, ErasedHandle(6, 2));
}

TEST(HandleReflect, SetFieldOutcomes) {
  ButtonHandle h(5, 2);
  auto ok = write_field(h, "Generation", ReflectBox::make<u32>(7u));
  ASSERT_TRUE(ok && ok->has_value());
  // A successful set gives back the value it replaced, here the old generation 2.
  EXPECT_EQ(*(**ok)->as_any_raw().downcast<u32>(), 2u);
  EXPECT_EQ(h, ButtonHandle(5, 7));

  // The number 7 would fit, but the type must match exactly, so a u64 box is refused. The error
  // names the wanted type and still holds the given box.
  auto wrong = write_field(h, "Generation", ReflectBox::make<u64>(7ull));
  ASSERT_TRUE(wrong && !wrong->has_value());
  ASSERT_TRUE(wrong->error().is_wrong_value_type());
  EXPECT_EQ(std::get<FieldSetError::WrongValueType>(wrong->error().error).type_name, "u32");
  EXPECT_EQ(wrong->error().value().type_id(), TypeId::of<u64>());
  EXPECT_EQ(h, ButtonHandle(5, 7));

  // An unknown name also returns the box, so the caller doesn't lose the value.
  auto missing = write_field(h, "Colour", ReflectBox::make<u32>(1u));
  ASSERT_TRUE(missing && !missing->has_value());
  ASSERT_TRUE(missing->error().is_missing_field());
  EXPECT_EQ(std::get<FieldSetError::MissingField>(missing->error().error).name, "Colour");
  EXPECT_EQ(*missing->error().value()->as_any_raw().downcast<u32>(), 1u);

  // The read-only flag of the erased handle's descriptors is for editors only.
  ErasedHandle erased(5, 2);
  auto erased_ok = write_field(erased, "index", ReflectBox::make<u32>(9u));
  ASSERT_TRUE(erased_ok && erased_ok->has_value());
  EXPECT_EQ(erased, ErasedHandle(9, 2));
}

TEST(HandleReflect, SetTakesOnlyTheSameHandleType) {
  ButtonHandle h(1, 1);
  // All three are refused for their type alone: two carry an index and a generation just like h,
  // and the third is a bare u32.
  std::vector<ReflectBox> others;
  others.push_back(ReflectBox::make<Handle<UiNode>>(2u, 2u));
  others.push_back(ReflectBox::make<ErasedHandle>(2u, 2u));
  others.push_back(ReflectBox::make<u32>(2u));
  for (ReflectBox& other : others) {
    // Taken before the box is moved away, so that it can be compared with the type of the box that
    // the error returns.
    const TypeId given = other.type_id();
    SetResult refused = ReflectMut::of(h).set(std::move(other));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().type_id(), given);
    EXPECT_EQ(h, ButtonHandle(1, 1));
  }
  SetResult accepted = ReflectMut::of(h).set(ReflectBox::make<ButtonHandle>(3u, 4u));
  ASSERT_TRUE(accepted);
  EXPECT_EQ(*downcast<ButtonHandle>(std::move(*accepted)).value(), ButtonHandle(1, 1));
  EXPECT_EQ(h, ButtonHandle(3, 4));

  ErasedHandle erased(1, 1);
  EXPECT_FALSE(ReflectMut::of(erased).set(ReflectBox::make<ButtonHandle>(3u, 4u)));
  EXPECT_TRUE(ReflectMut::of(erased).set(ReflectBox::make<ErasedHandle>(3u, 4u)));
  EXPECT_EQ(erased, ErasedHandle(3, 4));
}

TEST(HandleReflect, HandleViewReadsAndRewritesTheHandle) {
  struct Case {
    u32 index, generation;
    bool some;
  };
  // One nonzero number is enough for a handle to count as some: (0, 1) and (3, 0) both do, and (0,
  // 0) does not.
  for (const Case& c : {Case{0, 0, false}, Case{0, 1, true}, Case{3, 0, true}}) {
    const ButtonHandle h(c.index, c.generation);
    ReflectRef::of(h).as_handle([&](std::optional<ReflectHandleRef> view) {
      ASSERT_TRUE(view);
      EXPECT_EQ(view->reflect_is_some(), c.some);
    });
  }
  ButtonHandle h(5, 2);
  ReflectMut::of(h).as_handle_mut([](std::optional<ReflectHandleMut> view) {
    ASSERT_TRUE(view);
    EXPECT_EQ(view->reflect_inner_type_id(), TypeId::of<Button>());
    EXPECT_EQ(view->reflect_inner_type_name(), "torvu_ui::button::Button");
    // Each setter changes its own number: after the index becomes 7, the generation is still 2.
    // The changes reach h itself, which is checked after the callback.
    view->reflect_set_index(7);
    EXPECT_EQ(view->reflect_index(), 7u);
    EXPECT_EQ(view->reflect_generation(), 2u);
    view->reflect_set_generation(9);
    EXPECT_EQ(view->reflect_as_erased(), ErasedHandle(7, 9));
  });
  EXPECT_EQ(h, ButtonHandle(7, 9));

  // The EXPECT_FALSE inside the callback proves nothing if the callback isn't run, so this flag
  // checks that the erased handle does answer, with an empty view.
  bool erased_answered = false;
  ReflectRef::of(ErasedHandle(1, 1)).as_handle([&](std::optional<ReflectHandleRef> view) {
    erased_answered = true;
    EXPECT_FALSE(view);
  });
  EXPECT_TRUE(erased_answered);
  ReflectRef::of(h).as_array([](std::optional<ReflectArrayRef> view) { EXPECT_FALSE(view); });
}

TEST(HandleReflect, DerivedTypesAreTheElementTypesOwnList) {
  const auto of_button = ReflectRef::of(ButtonHandle()).query_derived_types();
  ASSERT_EQ(of_button.size(), 1u);
  EXPECT_EQ(of_button[0], TypeId::of<UiNode>());
  // Equal data pointers mean that the handle returns Button's own list rather than a copy. The
  // list also outlives the temporary handle it was asked from.
  EXPECT_EQ(of_button.data(), ReflectRef::of(Button()).query_derived_types().data());
  EXPECT_TRUE(ReflectRef::of(Handle<UiNode>()).query_derived_types().empty());
  EXPECT_TRUE(ReflectRef::of(ErasedHandle()).query_derived_types().empty());
}

TEST(HandleReflect, CloneAndDebugText) {
  const ButtonHandle h(12, 3);
  std::optional<ReflectBox> copy = ReflectRef::of(h).try_clone_box();
  ASSERT_TRUE(copy);
  EXPECT_EQ(*downcast<ButtonHandle>(std::move(*copy)).value(), h);
  // The typed handle has a short form of its own, while the erased one is printed like a struct
  // with named fields.
  EXPECT_EQ(ReflectRef::of(h).debug(), "[Idx: 12; Gen: 3]");
  EXPECT_EQ(ReflectRef::of(ErasedHandle(12, 3)).debug(), "ErasedHandle { index: 12, generation: 3 }");
}

}  // namespace
}  // namespace torvu::handle_reflect_test
