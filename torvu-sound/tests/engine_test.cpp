/*
 * Checks that an engine without a device mixes its registered contexts when it is asked to render,
 * and at no other time. Adding a context shares its state: pausing it through the test's own
 * handle changes what the engine renders next.
 */
#include "torvu-sound/engine.hpp"

#include <gtest/gtest.h>

#include "sound_test_support.hpp"

namespace torvu::sound {
namespace {

SoundContext constant_context(f32 value) {
  SoundContext context;
  SoundSource source;
  EXPECT_TRUE(source.set_buffer(test::generic_resource(std::vector<f32>(10000, value))));
  source.bus = "Primary";
  source.set_spatial_blend(0.0f);
  source.set_panning(0.0f);
  source.play();
  context.state()->add_source(std::move(source));
  return context;
}

TEST(SoundEngineTest, RendersTheSumOfItsContexts) {
  SoundEngine engine = SoundEngine::without_device();
  // Filled with 9 so that leftovers would show: render has to overwrite the buffer, not add to it.
  std::vector<Frame> output(64, Frame{9.0f, 9.0f});
  engine.state()->render(output);
  for (const Frame& f : output) ASSERT_EQ(f, Frame{}) << "no contexts: silence";

  SoundContext a = constant_context(0.25f);
  SoundContext b = constant_context(0.25f);
  engine.state()->add_context(a);
  engine.state()->add_context(b);
  engine.state()->render(output);
  EXPECT_EQ(output[3], (Frame{0.5f, 0.5f}));

  b.state()->paused = true;
  engine.state()->render(output);
  EXPECT_EQ(output[3], (Frame{0.25f, 0.25f})) << "a paused context adds nothing";

  // Contexts are matched by identity, so a newly made one equals none of those registered.
  engine.state()->remove_context(SoundContext());
  EXPECT_EQ(engine.state()->contexts.size(), 2u) << "never registered: nothing happens";
  engine.state()->remove_context(a);
  ASSERT_EQ(engine.state()->contexts.size(), 1u);
  EXPECT_TRUE(engine.state()->contexts[0].same_as(b));

  // Nine samples are four stereo frames and one sample over. That last one is set to 0 instead of
  // keeping its 5.
  std::vector<f32> interleaved(9, 5.0f);
  b.state()->paused = false;
  engine.state()->render_interleaved(interleaved);
  EXPECT_EQ(interleaved[0], 0.25f);
  EXPECT_EQ(interleaved[8], 0.0f);
}

TEST(SoundEngineTest, AnEngineThatIsNeverAskedMixesNothing) {
  // The server makes its engine this way and never renders: nothing moves by itself.
  SoundEngine engine = SoundEngine::without_device();
  SoundContext context = constant_context(0.5f);
  engine.state()->add_context(context);
  const SoundEngine clone = engine;
  EXPECT_EQ(clone.state()->contexts.size(), 1u) << "clones share one state";
  // Registering and sharing the context must leave its source at the start.
  EXPECT_EQ((*context.state()->sources.begin()).playback_pos, 0.0);
}

}  // namespace
}  // namespace torvu::sound
