// The 133 inheritable members of the default set: each under its own key, each naming its T, and
// each T's own definition in the default set once its family is there.
#include "torvu-ui/inspector/editors/inherit/members.hpp"

#include <gtest/gtest.h>

#include <set>

#include "torvu-ui/inspector/editors/container.hpp"

namespace torvu::inherit_members_test {
namespace {

TEST(InheritableMembers, EveryMemberIsRegisteredUnderItsVariableAndNamesItsValue) {
  const PropertyEditorDefinitionContainer registry = PropertyEditorDefinitionContainer::with_default_editors();
  std::set<const void*> keys;
  usize members = 0;
  for_each_type(inherit_members::All{}, [&]<class T>() {
    SCOPED_TRACE(std::string(type_name_v<T>));
    ++members;
    const InheritablePropertyEditorDefinition<T> member;
    EXPECT_EQ(member.value_type_id(), TypeId::of<InheritableVariable<T>>());
    EXPECT_EQ(member.inner_type_id(), TypeId::of<T>());
    EXPECT_EQ(member.debug(), "InheritablePropertyEditorDefinition\n");
    const auto held = registry.definition_of(TypeId::of<InheritableVariable<T>>());
    ASSERT_NE(held, nullptr);
    const auto* inheritable = dynamic_cast<const InheritablePropertyEditorDefinitionCore*>(held.get());
    ASSERT_NE(inheritable, nullptr);
    EXPECT_EQ(inheritable->inner_type_id(), TypeId::of<T>());
    keys.insert(held.get());
  });
  EXPECT_EQ(members, 133u);
  EXPECT_EQ(keys.size(), 133u);
}

// The inner definitions whose families are in the default set so far; the other members answer
// "No editor!" until theirs arrive (the wider fixed arrays).
using LandedInnerTypes =
    TypeList<bool, std::string, ImmutableString, std::u32string, Uuid, KeyBinding, Color, Curve, ColorGradient, f32, i32,
             u8, Rect<f32>, Range<i32>, Vector2<f32>, Vector3<f64>, UnitQuaternion<f32>, StyledProperty<f32>,
             StyledProperty<Color>, Orientation, HorizontalAlignment, WrapMode, Brush, std::vector<ui::EventAction>,
             std::vector<Primitive>, std::vector<GradientPoint>, std::vector<GridDimension>, Thickness,
             Position, SmoothAngle, std::optional<bool>, std::optional<f32>, std::optional<Rect<u8>>,
             std::optional<CursorIcon>>;

TEST(InheritableMembers, TheInnerDefinitionsOfTheLandedFamiliesAreInTheDefaultSet) {
  const PropertyEditorDefinitionContainer registry = PropertyEditorDefinitionContainer::with_default_editors();
  for_each_type(LandedInnerTypes{}, [&]<class T>() {
    EXPECT_NE(registry.definition_of(TypeId::of<T>()), nullptr) << type_name_v<T>;
    EXPECT_NE(registry.definition_of(TypeId::of<InheritableVariable<T>>()), nullptr) << type_name_v<T>;
  });
}

}  // namespace
}  // namespace torvu::inherit_members_test
