// The client's buses on a new sound context.
#include "client/audio/bus_tree.hpp"

#include <gtest/gtest.h>

#include "torvu-sound/bus.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/effect.hpp"

namespace varlen::client {
namespace {

namespace snd = torvu::sound;

// Builds the client's buses on a fresh sound context and reads the result back from the context's
// bus graph, starting at the root. The children are then reached by position, so the order in
// which they were added is part of what is checked.
TEST(BusTree, ANewContextGetsTheLimiterAndThreeBusesInOrder) {
  snd::SoundContext context;
  build_client_bus_tree(context);
  const auto state = context.state();
  const snd::AudioBusGraph& graph = state->bus_graph;
  const snd::AudioBus& primary = *graph.try_get_bus(graph.root);
  EXPECT_EQ(primary.name, "Primary");
  ASSERT_EQ(primary.effects.size(), 1u);
  const auto& limiter = std::get<snd::LimiterEffect>(primary.effects[0].value);
  EXPECT_EQ(limiter.input_gain_lin, 1.0f);
  ASSERT_EQ(primary.child_buses.size(), 3u);
  const std::array<std::string_view, 3> names = {"Gameplay", "Reverb", "Ambient"};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(graph.try_get_bus(primary.child_buses[i])->name, names[i]);
  const snd::AudioBus& gameplay = *graph.try_get_bus(primary.child_buses[0]);
  // A cutoff of 22000 Hz lies above hearing, so at the start this filter leaves the gameplay
  // sounds practically unchanged.
  EXPECT_EQ(std::get<snd::LowPassFilterEffect>(gameplay.effects.at(0).value).cutoff_frequency_hz, 22000.0f);
  const snd::AudioBus& reverb = *graph.try_get_bus(primary.child_buses[1]);
  EXPECT_EQ(reverb.gain, 4.5f);
  // The reverb comes first and the two filters after it, so they keep its output between 100 and
  // 6000 Hz.
  ASSERT_EQ(reverb.effects.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<snd::StereoReverb>(reverb.effects[0].value));
  EXPECT_EQ(std::get<snd::HighPassFilterEffect>(reverb.effects[1].value).cutoff_frequency_hz, 100.0f);
  EXPECT_EQ(std::get<snd::LowPassFilterEffect>(reverb.effects[2].value).cutoff_frequency_hz, 6000.0f);
  EXPECT_TRUE(graph.try_get_bus(primary.child_buses[2])->effects.empty());
}

}  // namespace
}  // namespace varlen::client
