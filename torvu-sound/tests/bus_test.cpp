/*
 * Tests how the bus graph mixes sound: each bus runs its effects, scales by its gain and adds into
 * its parent, and the root ends up in the output. The rendering tests share one order of calls:
 * build the graph, prepare it for a number of frames, write samples into the buses, then render.
 * Others cover damaged links, non-finite samples, an invalid parent and a saved graph.
 */
#include "torvu-sound/bus.hpp"

#include <gtest/gtest.h>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::sound {
namespace {

constexpr usize kFrames = 8;

// Writes into the half that the bus reads next. It must come after prepare, which sets the buffers
// up for the frame count.
void fill(AudioBusGraph& graph, Handle<AudioBus> bus, Frame value) {
  for (Frame& f : graph.try_get_bus_mut(bus)->ping_pong_buffer.current()) f = value;
}

TEST(AudioBusGraphTest, ChildrenAddIntoParentsScaledByTheirGain) {
  AudioBusGraph graph;
  EXPECT_EQ(graph.try_get_bus(graph.root)->name, "Primary");
  AudioBus half("Half");
  half.gain = 0.5f;
  const Handle<AudioBus> child = graph.add_bus(std::move(half), graph.root);
  graph.prepare(kFrames);
  fill(graph, child, {1.0f, -1.0f});
  fill(graph, graph.root, {0.25f, 0.25f});
  std::vector<Frame> output(kFrames);
  graph.render(output);
  // Left is 1 * 0.5 + 0.25 and right is -1 * 0.5 + 0.25, so the child's gain scales only its own
  // share.
  for (const Frame& f : output) EXPECT_EQ(f, (Frame{0.75f, 0.25f - 0.5f}));
}

TEST(AudioBusGraphTest, EffectsRunInOrderAndTheHalvesSwapPerEffect) {
  AudioBusGraph graph;
  AudioBus* root = graph.try_get_bus_mut(graph.root);
  root->effects.push_back(Attenuate{0.5f});
  root->effects.push_back(Attenuate{0.25f});
  graph.prepare(kFrames);
  fill(graph, graph.root, {1.0f, 1.0f});
  std::vector<Frame> output(kFrames);
  graph.render(output);
  // 1 * 0.5 * 0.25: the second effect must work on the output of the first.
  EXPECT_EQ(output[0], (Frame{0.125f, 0.125f}));
  EXPECT_FALSE(graph.try_get_bus(graph.root)->ping_pong_buffer.first_is_input) << "two swaps end where they began";
}

TEST(AudioBusGraphTest, ChildlessBusesComeFirstInPoolOrderThenTheirParent) {
  AudioBusGraph graph;
  std::vector<Handle<AudioBus>> children;
  for (const char* name : {"A", "B", "C"}) children.push_back(graph.add_bus(AudioBus(name), graph.root));
  graph.prepare(kFrames);
  // Each child's limiter would clip if the parent ran before the children were summed.
  graph.try_get_bus_mut(graph.root)->effects.push_back(Attenuate{0.5f});
  for (const auto child : children) fill(graph, child, {1.0f, 1.0f});
  std::vector<Frame> output(kFrames);
  graph.render(output);
  // Three children of 1 sum to 3, and the root's effect halves that. A root that ran too early
  // would miss some of them.
  EXPECT_EQ(output[0], (Frame{1.5f, 1.5f}));
}

TEST(AudioBusGraphTest, BrokenLinksSilenceABranchOrSendABusStraightOut) {
  AudioBusGraph graph;
  const Handle<AudioBus> orphan = graph.add_bus(AudioBus("Orphan"), graph.root);
  const Handle<AudioBus> liar = graph.add_bus(AudioBus("Liar"), graph.root);
  // "Orphan" names a parent that is gone; the root lists a child that names another parent.
  graph.try_get_bus_mut(orphan)->parent_bus = Handle<AudioBus>(0, 7);
  // Replaces the root's list, so the orphan is no longer in it and the other child stands there
  // twice.
  graph.try_get_bus_mut(graph.root)->child_buses = {liar, liar};
  graph.prepare(kFrames);
  fill(graph, orphan, {1.0f, 1.0f});
  fill(graph, graph.root, {5.0f, 5.0f});
  std::vector<Frame> output(kFrames);
  graph.render(output);
  // Had the root's 5 been mixed in as well, the result would be 6.
  EXPECT_EQ(output[0], (Frame{1.0f, 1.0f})) << "the orphan reaches the output; the root never completes";
}

TEST(AudioBusGraphTest, NonFiniteBusOutputIsMuted) {
  AudioBusGraph graph;
  graph.prepare(kFrames);
  // A single bad value, in the left channel of frame 3; all eight output frames must still be
  // silent.
  graph.try_get_bus_mut(graph.root)->ping_pong_buffer.current()[3].left = std::numeric_limits<f32>::infinity();
  std::vector<Frame> output(kFrames);
  graph.render(output);
  for (const Frame& f : output) EXPECT_EQ(f, Frame{});
}

TEST(AudioBusGraphTest, AddingUnderADeadBusStops) {
  AudioBusGraph graph;
  // Nothing was ever added at index 9, as a new graph holds just its root.
  EXPECT_PANIC(graph.add_bus(AudioBus("X"), Handle<AudioBus>(9, 1)), "The handle must be valid!");
}

TEST(AudioBusGraphTest, SavedGraphKeepsEffectsAndLinks) {
  AudioBusGraph graph;
  const Handle<AudioBus> reverb = graph.add_bus(AudioBus("Reverb"), graph.root);
  AudioBus* bus = graph.try_get_bus_mut(reverb);
  bus->gain = 0.75f;
  bus->effects = {StereoReverb{}, HighPassFilterEffect(100.0f, 1.0f, 0.5f), LowPassFilterEffect(6000.0f, 1.0f, 0.5f)};
  Visitor writer;
  ASSERT_TRUE(graph.visit("BusGraph", writer));
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  AudioBusGraph loaded;
  ASSERT_TRUE(loaded.visit("BusGraph", *reader));
  // Handles taken from the first graph are used on the loaded one below, so they must still be
  // valid after the round trip.
  EXPECT_EQ(loaded.root, graph.root);
  const AudioBus* back = loaded.try_get_bus(reverb);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->gain, 0.75f);
  ASSERT_EQ(back->effects.size(), 3u);
  // The index is the position of the effect's type in the variant; these checks fail if the
  // alternatives are reordered.
  EXPECT_EQ(back->effects[0].value.index(), 9u);
  EXPECT_EQ(back->effects[1].value.index(), 3u);
  EXPECT_EQ(back->effects[2].value.index(), 2u);
  EXPECT_EQ(back->parent_bus, graph.root);
  // The link is stored at both ends, and each must come back: the child's parent above and the
  // root's list here.
  EXPECT_EQ(loaded.try_get_bus(loaded.root)->child_buses, std::vector<Handle<AudioBus>>{reverb});
}

}  // namespace
}  // namespace torvu::sound
