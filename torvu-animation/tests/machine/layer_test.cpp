/*
 * Checks the parts of a machine layer and then the layer as a whole: the bone mask, the bounded
 * event queue, the choice of active state and the saved form. The last test writes a layer once
 * and reads it back from both encodings, telling what is stored from what starts afresh.
 */
#include "torvu-animation/machine/layer.hpp"

#include <gtest/gtest.h>

#include "machine_test_support.hpp"

namespace torvu::machine::layer_test {
namespace {

using namespace machine_testing;

TEST(LayerMask, SortedByIndexAndMatchedByIndexAlone) {
  const LayerMask<H> mask({H(9, 1), H(3, 1), H(5, 1)});
  EXPECT_EQ(mask.excluded_bones, (std::vector<H>{H(3, 1), H(5, 1), H(9, 1)}));
  // The mask holds index 5 with generation 1, yet generation 7 matches too.
  EXPECT_TRUE(mask.contains(H(5, 7)));
  EXPECT_FALSE(mask.contains(H(4, 1)));
  EXPECT_FALSE(LayerMask<H>().contains(H(5, 1)));
}

TEST(FixedEventQueue, KeepsTheOldestUpToItsLimit) {
  // With room for two, the third push is dropped and the first two stay, to be popped in the order
  // they came.
  FixedEventQueue<H> queue(2);
  for (u32 i = 1; i <= 3; ++i) queue.push(Event<H>{typename Event<H>::StateEnter{Handle<State<H>>(i, 1)}});
  ASSERT_EQ(queue.len(), 2u);
  EXPECT_EQ(std::get<typename Event<H>::StateEnter>(queue.pop()->cases).state, Handle<State<H>>(1, 1));
  EXPECT_EQ(std::get<typename Event<H>::StateEnter>(queue.pop()->cases).state, Handle<State<H>>(2, 1));
  EXPECT_FALSE(queue.pop());
}

TEST(MachineLayer, StatesAndEntryState) {
  MachineLayer<H> layer;
  EXPECT_EQ(layer.weight(), 1.0f);
  EXPECT_EQ(layer.events().limit(), kLayerEventLimit);
  const auto a = layer.add_state(State<H>("A", Handle<PoseNode<H>>()));
  const auto b = layer.add_state(State<H>("B", Handle<PoseNode<H>>()));
  // The first state added became active and adding the second did not change that; setting the
  // entry state below moves the active state along with it.
  EXPECT_EQ(layer.active_state(), a);
  layer.set_entry_state(b);
  EXPECT_EQ(layer.entry_state(), b);
  EXPECT_EQ(layer.active_state(), b);
}

TEST(MachineLayer, SavedFormReadsBackWithABoundedQueue) {
  MachineLayer<H> layer;
  layer.set_name("UpperBody");
  layer.set_weight(0.5f);
  layer.set_mask(LayerMask<H>({H(4, 1), H(2, 1)}));
  const auto removed = layer.add_node(PoseNode<H>::make_play_animation(Handle<Animation<H>>(1, 1)));
  const auto root = layer.add_node(PoseNode<H>::make_play_animation(Handle<Animation<H>>(2, 1)));
  // Leaves a vacant record ahead of root, so loading has to restore the gap for the states' root
  // handles to still fit.
  layer.nodes_mut().free(removed);
  const auto a = layer.add_state(State<H>("A", root));
  const auto b = layer.add_state(State<H>("B", root));
  layer.add_transition(Transition<H>("AB", a, b, 0.5f, "Go"));
  layer.set_entry_state(b);
  // The loaded layer has this flag off and still equals this one, so debug is neither stored nor
  // compared.
  layer.set_debug(true);

  Visitor writer;
  ASSERT_TRUE(layer.visit("Item0", writer));
  for (const bool binary : {false, true}) {
    auto reader = binary ? Visitor::load_from_memory(*writer.save_binary_to_vec())
                         : Visitor::load_from_memory(writer.save_ascii_to_string());
    ASSERT_TRUE(reader);
    MachineLayer<H> loaded = MachineLayer<H>::for_reading();
    ASSERT_TRUE(loaded.visit("Item0", *reader));
    EXPECT_EQ(loaded, layer);
    EXPECT_EQ(loaded.nodes().free_stack().size(), 1u);
    EXPECT_FALSE(loaded.debug());
    EXPECT_TRUE(loaded.final_pose().is_empty());
    EXPECT_EQ(loaded.events().len(), 0u);
    // Not the largest u32: a file-read layer holds no more events than one built in code.
    EXPECT_EQ(loaded.events().limit(), kLayerEventLimit);
  }
}

}  // namespace
}  // namespace torvu::machine::layer_test
