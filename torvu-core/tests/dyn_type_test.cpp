/*
 * Covers containers that hold a value of a type known only at run time. Saving writes the value's
 * uuid and then its own data; loading reads the uuid, asks the constructor registry on the
 * visitor's blackboard for a fresh value, and lets that value read its data. The registry
 * therefore has to be registered before a non-empty container is visited. Other tests cover
 * copying, debug texts, the error texts and reaching the held value through reflection, all with
 * one small sample type.
 */
#include "torvu-core/dyn_type.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "torvu-core/reflect/scalars.hpp"

#include "values_test_support.hpp"

namespace torvu {
namespace {

using values_test::error_text;
using values_test::read_text;

constexpr Uuid kScoreUuid = *Uuid::parse("8d5c2f3e-91aa-4c0b-b7de-0123456789ab");
// Never registered with a constructor, so it stands for a type the registry cannot build.
constexpr Uuid kOtherUuid = *Uuid::parse("00000000-0000-0000-0000-000000000001");

// A user-data type the engine does not know about.
struct Score final : DynTypeOf<Score> {
  u32 points = 0;

  Score() = default;
  explicit Score(u32 p) : points(p) {}

  Uuid dyn_type_uuid() const override { return kScoreUuid; }
  // Ignores its flag, so a Score stays on one line even inside the indented debug form.
  std::string debug(bool) const override { return fmt::format("Score {{ points: {} }}", points); }
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    // The region stays in a local while the points are visited, which places them inside it; the
    // error is passed on if it cannot be entered.
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Points", points, visitor);
  }

  TORVU_REFLECT(Score, "game::Score", "game", TORVU_FIELD(points))
};

std::shared_ptr<DynTypeConstructorContainer> score_constructors() {
  auto constructors = std::make_shared<DynTypeConstructorContainer>();
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return one.
  EXPECT_TRUE(constructors->add<Score>("Score"));
  return constructors;
}

TEST(DynTypeConstructorContainer, CreatesByExactUuid) {
  DynTypeConstructorContainer constructors;
  EXPECT_EQ(constructors.try_create(kScoreUuid), nullptr);  // empty registry

  EXPECT_TRUE(constructors.add<Score>("Score"));
  // A second constructor for the same uuid is refused. It would make a Score with 99 points, so
  // the 0 found below shows which constructor ran.
  EXPECT_FALSE(constructors.add(kScoreUuid, "Again", [] { return std::make_unique<Score>(99); }));
  EXPECT_EQ(constructors.len(), 1u);

  auto created = constructors.try_create(kScoreUuid);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->dyn_type_uuid(), kScoreUuid);
  ASSERT_NE(dynamic_cast<Score*>(created.get()), nullptr);
  EXPECT_EQ(dynamic_cast<Score*>(created.get())->points, 0u);  // the first registration stays

  EXPECT_EQ(constructors.try_create(kOtherUuid), nullptr);
  Uuid::Bytes near = kScoreUuid.as_bytes();
  // Flips the lowest bit of the last byte, turning 0xab into 0xaa, so this uuid differs from the
  // registered one by a single bit.
  near[15] ^= 1;  // every bit counts
  EXPECT_EQ(constructors.try_create(Uuid(near)), nullptr);
}

TEST(DynTypeError, Texts) {
  struct Case {
    DynTypeError error;
    std::string_view text;
  };
  const Case cases[] = {
      {DynTypeError::empty_container(), "The container is empty"},
      {DynTypeError::no_constructor_container(),
       "Unable to deserialize a dynamic type, because there's no DynTypeConstructorContainer provided!"},
      {DynTypeError::no_constructor(kScoreUuid),
       "Unable to deserialize a dynamic type, because there's no constructor provided for the "
       "8d5c2f3e-91aa-4c0b-b7de-0123456789ab type!"},
      {DynTypeError::type_cast("game::Score", "game::Other"),
       "The actual type (game::Score) of the dynamic type is different (game::Other)."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug(), c.text);
    // Boxing works on a copy, since the cases are const and the error is still needed as it is.
    EXPECT_EQ(DynTypeError(c.error).into_boxed()->to_string(), c.text);
  }
}

TEST(DynTypeContainer, CopiesCloneTheValue) {
  DynTypeContainer original(std::make_unique<Score>(7));
  DynTypeContainer copy = original;
  ASSERT_NE(copy.value_as<Score>(), nullptr);
  // Changing the copy to 8 must leave the original at 7; a shared value would show 8 in both.
  copy.value_as<Score>()->points = 8;
  EXPECT_EQ(original.value_as<Score>()->points, 7u);
  EXPECT_TRUE(DynTypeContainer().is_empty());
}

TEST(DynTypeContainer, DebugTexts) {
  EXPECT_EQ(DynTypeContainer().debug(), "DynTypeContainer(None)");
  EXPECT_EQ(DynTypeContainer().debug(true), "DynTypeContainer(\n    None,\n)");
  const DynTypeContainer full(std::make_unique<Score>(3));
  EXPECT_EQ(full.debug(), "DynTypeContainer(Some(DynTypeWrapper(Score { points: 3 })))");
  // The pretty form indents the container's own layers by four spaces each and ends each with a
  // comma, while the Score is inserted as the text it returned.
  EXPECT_EQ(full.debug(true),
            "DynTypeContainer(\n"
            "    Some(\n"
            "        DynTypeWrapper(\n"
            "            Score { points: 3 },\n"
            "        ),\n"
            "    ),\n"
            ")");
}

TEST(DynTypeContainerVisit, SavedForms) {
  Visitor writer;
  DynTypeContainer empty;
  DynTypeContainer full(std::make_unique<Score>(42));
  ASSERT_TRUE(torvu::visit("UserData", empty, writer));
  ASSERT_TRUE(torvu::visit("Full", full, writer));
  // An empty container still gets a record, with the all-zero uuid and no child region. A full one
  // writes its uuid as a field and the value in a child region named DynTypeData, where the Score
  // puts its Points.
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n"
            "\tUserData[TypeUuid<uuid:00000000-0000-0000-0000-000000000000>]{}\n"
            "\tFull[TypeUuid<uuid:8d5c2f3e-91aa-4c0b-b7de-0123456789ab>]\n\t{\n"
            "\t\tDynTypeData[Points<u32:42>]{}\n"
            "\t}\n"
            "}\n");
}

TEST(DynTypeContainerVisit, RebuildsTheValueFromItsUuid) {
  Visitor writer;
  DynTypeContainer saved(std::make_unique<Score>(42));
  ASSERT_TRUE(torvu::visit("UserData", saved, writer));

  Visitor reader = values_test::reread(writer);
  // Must come before the visit: a non-zero uuid can only be turned into a value with the registry
  // at hand.
  reader.blackboard().register_object(score_constructors());
  DynTypeContainer loaded;
  const auto result = torvu::visit("UserData", loaded, reader);
  ASSERT_TRUE(result) << error_text(result);
  ASSERT_NE(loaded.value_as<Score>(), nullptr);
  EXPECT_EQ(loaded.value_as<Score>()->points, 42u);
  EXPECT_EQ(loaded.value()->dyn_type_uuid(), kScoreUuid);
}

TEST(DynTypeContainerVisit, EmptyRecordLoadsEmptyWithoutConstructors) {
  Visitor reader = read_text("QXTN:0;\n__ROOT__[]{UserData[TypeUuid<uuid:00000000-0000-0000-0000-000000000000>]{}}");
  // Starts out full, so being empty afterwards proves that loading the all-zero uuid clears the
  // old value. No constructor is looked up on this path, hence the missing registry is no error.
  DynTypeContainer container(std::make_unique<Score>(5));  // held before loading
  ASSERT_TRUE(torvu::visit("UserData", container, reader));  // no registry on the blackboard
  EXPECT_TRUE(container.is_empty());
}

TEST(DynTypeContainerVisit, LoadFailuresLeaveTheContainerAlone) {
  struct Case {
    std::string_view tree;
    bool with_constructors;
    std::string_view error;
  };
  // The cases fail at successive depths: no registry, a uuid without a constructor, a value whose
  // Points are missing, a record without a uuid, and no record at all.
  const Case cases[] = {
      {"QXTN:0;\n__ROOT__[]{U[TypeUuid<uuid:8d5c2f3e-91aa-4c0b-b7de-0123456789ab>]{DynTypeData[Points<u32:1>]{}}}",
       false, "Unable to deserialize a dynamic type, because there's no DynTypeConstructorContainer provided!"},
      {"QXTN:0;\n__ROOT__[]{U[TypeUuid<uuid:00000000-0000-0000-0000-000000000001>]{}}", true,
       "Unable to deserialize a dynamic type, because there's no constructor provided for the "
       "00000000-0000-0000-0000-000000000001 type!"},
      {"QXTN:0;\n__ROOT__[]{U[TypeUuid<uuid:8d5c2f3e-91aa-4c0b-b7de-0123456789ab>]{DynTypeData[]{}}}", true,
       "field does not exist: __ROOT__ > U > DynTypeData > Points"},
      {"QXTN:0;\n__ROOT__[]{U[]{}}", true, "field does not exist: __ROOT__ > U > TypeUuid"},
      {"QXTN:0;\n__ROOT__[]{}", true, "region does not exist: __ROOT__ > U"},
  };
  for (const auto& c : cases) {
    Visitor reader = read_text(c.tree);
    if (c.with_constructors) reader.blackboard().register_object(score_constructors());
    DynTypeContainer container(std::make_unique<Score>(5));
    const auto result = torvu::visit("U", container, reader);
    EXPECT_EQ(error_text(result), c.error);
    ASSERT_NE(container.value_as<Score>(), nullptr) << c.error;
    // The 5 must survive each failure. In the third case a new Score has already been built when
    // its Points turn out to be missing, so the new value may replace the old one only after its
    // own visit has succeeded.
    EXPECT_EQ(container.value_as<Score>()->points, 5u) << c.error;
  }
}

TEST(DynTypeContainerVisit, RegistryErrorsTravelAsAnyErrors) {
  // The uuid is not all zero and no registry is registered, so the load fails on the missing
  // registry. That error arrives wrapped in a VisitError and can still be reached through
  // any_error.
  Visitor reader = read_text("QXTN:0;\n__ROOT__[]{U[TypeUuid<uuid:00000000-0000-0000-0000-000000000001>]{}}");
  DynTypeContainer container;
  const auto result = torvu::visit("U", container, reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), VisitError::Kind::Any);
  ASSERT_NE(result.error().any_error(), nullptr);
}

TEST(DynTypeContainerReflect, FieldZeroHoldsTheOptionalWrapper) {
  DynTypeContainer empty;
  const ReflectRef empty_view = ReflectRef::of(empty);
  EXPECT_EQ(empty_view.type_name(), "torvu_core::dyntype::DynTypeContainer");
  EXPECT_EQ(empty_view.assembly_name(), "torvu-core");
  empty_view.fields_ref([](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].descriptor->name, "0");
    EXPECT_EQ(fields[0].descriptor->display_name, "0");
    EXPECT_EQ(fields[0].descriptor->doc, "");
    EXPECT_FALSE(fields[0].descriptor->minimum || fields[0].descriptor->maximum || fields[0].descriptor->step);
    // Nothing held: the optional value lists no field.
    EXPECT_TRUE(values_test::field_names(fields[0].value.field_value_as_reflect()).empty());
  });
}

TEST(DynTypeContainerReflect, ContentIsTheValueItself) {
  DynTypeContainer container(std::make_unique<Score>(4));
  // The checks sit in nested callbacks, where a failed ASSERT only leaves the lambda it is in.
  // This flag, set at the innermost level, shows that the whole path was walked.
  bool reached = false;
  ReflectMut::of(container).field_mut("0", [&](std::optional<ReflectMut> optional) {
    ASSERT_TRUE(optional);
    // The path to the value is "0" for the optional, "Some@0" for the wrapper within it, then
    // "Content". The last step gives the Score itself, with its own type and assembly name,
    // instead of the wrapper's.
    optional->field_mut("Some@0", [&](std::optional<ReflectMut> wrapper) {
      ASSERT_TRUE(wrapper);
      EXPECT_EQ(wrapper->type_name(), "torvu_core::dyntype::DynTypeWrapper");
      EXPECT_EQ(values_test::field_names(*wrapper), (std::vector<std::string>{"Content"}));
      wrapper->fields_ref([](std::span<const FieldRef> fields) {
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].descriptor->display_name, "Content");
        EXPECT_EQ(fields[0].value.type_name(), "game::Score");
      });
      wrapper->field_mut("Content", [&](std::optional<ReflectMut> content) {
        ASSERT_TRUE(content);
        EXPECT_EQ(content->type_name(), "game::Score");
        EXPECT_EQ(content->assembly_name(), "game");
        // Writes through to the held Score: the old 4 comes back as the previous value and the
        // container then reads 9.
        auto set = values_test::set_field(*content, "points", make_reflect_box<u32>(9));
        EXPECT_EQ(values_test::unboxed<u32>(set.previous), 4u);
        reached = true;
      });
    });
  });
  EXPECT_TRUE(reached);
  EXPECT_EQ(container.value_as<Score>()->points, 9u);
}

TEST(DynTypeContainerReflect, CloneAndSet) {
  DynTypeContainer container(std::make_unique<Score>(4));
  auto clone = ReflectRef::of(container).try_clone_box();
  ASSERT_TRUE(clone);
  auto owned = downcast<DynTypeContainer>(std::move(*clone));
  ASSERT_TRUE(owned);
  (*owned)->value_as<Score>()->points = 5;
  // The clone was set to 5 and this one still has 4, so cloning through reflection copies the held
  // value as well.
  EXPECT_EQ(container.value_as<Score>()->points, 4u);

  // Setting takes a box of the same type and moves the clone in, so the container now shows the
  // clone's 5.
  auto previous = ReflectMut::of(container).set(ReflectBox(std::move(*owned)));
  ASSERT_TRUE(previous);
  EXPECT_EQ(container.value_as<Score>()->points, 5u);
  // A box of another type is refused, and the debug text below shows that the value is still there
  // unchanged.
  EXPECT_FALSE(ReflectMut::of(container).set(make_reflect_box<u32>(1)));
  EXPECT_EQ(ReflectRef::of(container).debug(), "DynTypeContainer(Some(DynTypeWrapper(Score { points: 5 })))");
}

}  // namespace
}  // namespace torvu
