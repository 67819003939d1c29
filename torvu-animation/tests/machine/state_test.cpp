/*
 * Applies actions to animations in a container, reads a state's pose through its root node, and
 * saves and reloads states from whole, damaged and sparse data. Actions hold handles, so each
 * apply looks its targets up in the container it is given, and a freed handle or an empty list
 * changes nothing. When loading, a state tolerates an unreadable action in its list, while a
 * wrapper read on its own reports the error.
 */
#include "torvu-animation/machine/state.hpp"

#include <gtest/gtest.h>

#include "machine_test_support.hpp"

namespace torvu::machine::state_test {
namespace {

using namespace machine_testing;
using Action = StateAction<H>;
using Wrapper = StateActionWrapper<H>;

TEST(StateAction, ActsOnLiveAnimationsInOrder) {
  Animations animations;
  Animation<H> looping;
  looping.set_time_slice({2.0f, 5.0f});
  looping.set_time_position(4.0f);
  const auto h = animations.add(looping);
  const auto removed = animations.add(Animation<H>());
  animations.pool.free(removed);

  // Rewinding goes to the start of the time slice, so the position moves from 4 to 2, not to 0.
  Action(typename Action::RewindAnimation{h}).apply(animations);
  EXPECT_EQ(animations.get(h)->time_position, 2.0f);
  Action(typename Action::DisableAnimation{h}).apply(animations);
  Action(typename Action::EnableAnimation{h}).apply(animations);
  EXPECT_TRUE(animations.get(h)->enabled);
  Action(typename Action::EnableAnimation{removed}).apply(animations);  // nothing, no message

  // Switched off first, so that the empty list can be seen to enable nothing and the list of one
  // to enable its sole candidate.
  animations.get_mut(h)->enabled = false;
  Action(typename Action::EnableRandomAnimation{{}}).apply(animations);
  EXPECT_FALSE(animations.get(h)->enabled);
  Action(typename Action::EnableRandomAnimation{{h}}).apply(animations);
  EXPECT_TRUE(animations.get(h)->enabled);

  std::vector<Handle<Animation<H>>> several;
  for (int i = 0; i < 4; ++i) {
    Animation<H> off;
    off.enabled = false;
    several.push_back(animations.add(off));
  }
  Action(typename Action::EnableRandomAnimation{several}).apply(animations);
  int enabled = 0;
  for (const auto handle : several) enabled += animations.get(handle)->enabled ? 1 : 0;
  // Which of the four is picked is random, so the test counts them. All start disabled, so the
  // count is the number the action enabled.
  EXPECT_EQ(enabled, 1);
}

TEST(State, PoseIsTheRootsLastOutput) {
  Pool<PoseNode<H>> nodes;
  EXPECT_EQ(State<H>("Idle", Handle<PoseNode<H>>()).pose(nodes), nullptr);
  const auto root = nodes.spawn(PoseNode<H>::make_play_animation(Handle<Animation<H>>()));
  // Compares addresses: the state returns a pointer to the pose held in the node itself, not to a
  // copy.
  EXPECT_EQ(State<H>("Idle", root).pose(nodes), &nodes.borrow(root).pose());
}

TEST(State, SavedFormKeepsWhatCanBeRead) {
  // These handles belong to no pool; saving and loading need only their numbers.
  State<H> state("Idle", Handle<PoseNode<H>>(3, 1));
  state.position = glm::vec2(1, 2);
  state.on_enter_actions = {Wrapper{Action(typename Action::RewindAnimation{Handle<Animation<H>>(1, 1)})},
                            Wrapper{Action(typename Action::EnableRandomAnimation{{Handle<Animation<H>>(2, 1)}})},
                            Wrapper{Action(typename Action::None{})}};
  state.on_leave_actions = {Wrapper{Action(typename Action::DisableAnimation{Handle<Animation<H>>(4, 2)})}};
  Visitor writer;
  ASSERT_TRUE(state.visit("Data", writer));
  const std::string text = writer.save_ascii_to_string();
  {
    auto reader = Visitor::load_from_memory(text);
    State<H> loaded;
    ASSERT_TRUE(loaded.visit("Data", *reader));
    EXPECT_EQ(loaded, state);
  }
  // The second enter action with an unknown id ends that list; the state still loads.
  std::string broken = text;
  const usize enter = broken.find("OnEnterActions");
  // The search starts at the enter list so that an equal id earlier in the text is not hit. Id 4
  // belongs to the random action, the second of the three.
  const usize second = broken.find("Id<u32:4>", enter);
  ASSERT_NE(second, std::string::npos) << text;
  broken.replace(second, 9, "Id<u32:7>");
  auto reader = Visitor::load_from_memory(broken);
  State<H> loaded;
  ASSERT_TRUE(loaded.visit("Data", *reader));
  // Only the rewind action before the damage is kept. The third action is lost too, although its
  // own data is intact.
  EXPECT_EQ(loaded.on_enter_actions.size(), 1u);
  EXPECT_EQ(loaded.on_leave_actions, state.on_leave_actions);
  EXPECT_EQ(loaded.root, state.root);

  Visitor bare;
  {
    // The region object lives until the end of this block, so "Data" is left before the text is
    // saved.
    auto region = bare.enter_region("Data");
    glm::vec2 position(0.0f);
    std::string name = "Bare";
    Handle<PoseNode<H>> root(1, 1);
    ASSERT_TRUE(torvu::visit("Position", position, bare));
    ASSERT_TRUE(torvu::visit("Name", name, bare));
    ASSERT_TRUE(torvu::visit("Root", root, bare));
  }
  auto bare_reader = Visitor::load_from_memory(bare.save_ascii_to_string());
  State<H> without_lists;
  ASSERT_TRUE(without_lists.visit("Data", *bare_reader));
  EXPECT_EQ(without_lists.name, "Bare");
  // An absent list loads as an empty one and does not make the visit fail.
  EXPECT_TRUE(without_lists.on_enter_actions.empty());

  Wrapper wrapper;
  auto wrapper_reader = Visitor::load_from_memory(broken);
  // Both regions are kept in named variables so that they stay entered while "Item1", the second
  // action, is read from inside them.
  auto data = wrapper_reader->enter_region("Data");
  auto list = wrapper_reader->enter_region("OnEnterActions");
  const auto result = wrapper.visit("Item1", *wrapper_reader);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `StateAction`: `7`"), std::string::npos);
}

}  // namespace
}  // namespace torvu::machine::state_test
