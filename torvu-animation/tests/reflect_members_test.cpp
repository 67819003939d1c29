#include <gtest/gtest.h>

#include <vector>

#include "torvu-animation/animation.hpp"
#include "torvu-animation/machine/parameter.hpp"
#include "torvu-animation/track.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::animation_reflect_members_test {
namespace {
using namespace reflect_conformance;

// The lists of machine layers and the optional root-motion settings are instantiated over node
// handles: torvu-impl checks those over scene nodes, torvu-ui over UI nodes.
TEST(AnimationReflectMembers, ListsOfTracksParametersAndSignalsConform) {
  check_family(Family::List, TypeList<std::vector<Track>, std::vector<machine::ParameterDefinition>,
                                      std::vector<AnimationSignal>>{});
}

TEST(AnimationReflectMembers, ACopiedSignalListIsIndependent) {
  std::vector<AnimationSignal> signals(2);
  signals[1].time = 2.0f;
  std::optional<ReflectBox> copy = ReflectRef::of(signals).try_clone_box();
  ASSERT_TRUE(copy);
  auto& copied = *static_cast<std::vector<AnimationSignal>*>((*copy)->data());
  EXPECT_EQ(copied, signals);
  copied[1].time = 3.0f;
  EXPECT_EQ(signals[1].time, 2.0f);
}

}  // namespace
}  // namespace torvu::animation_reflect_members_test
