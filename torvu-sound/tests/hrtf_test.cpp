/*
 * Runs HrtfProcessor on spheres whose responses are single impulses, so the expected output can be
 * worked out by hand, then checks when HrtfRenderer builds its processor. The caller owns the
 * history vector and passes the same one to successive process() calls, which lets one block's
 * tail sound in the next. Both gains and both directions are given per call, as the values at the
 * start and end of the block.
 */
#include "torvu-sound/hrtf.hpp"

#include <gtest/gtest.h>

#include "hrtf_support.hpp"

namespace torvu::sound {
namespace {

std::vector<Frame> ramp_block() {
  std::vector<Frame> block;
  // The constant 9.0 on the right would stand out at once if that channel leaked into the output.
  for (usize i = 0; i < kHrtfRenderFrames; ++i) block.push_back(Frame{static_cast<f32>(i % 100) / 100.0f, 9.0f});
  return block;
}

TEST(HrtfProcessorTest, AnIdentityResponseGivesTheInputBackTimesTheGain) {
  std::vector<f32> identity(32, 0.0f);
  identity[0] = 1.0f;
  auto processor = HrtfProcessor::create(test::uniform_sphere(identity), kHrtfInterpolationSteps, kHrtfBlockLen);
  ASSERT_TRUE(processor) << processor.error();
  // Convolving a sub-block with a response of n samples yields n - 1 extra samples, and the
  // transform must hold them all or the tail would wrap around onto the start.
  EXPECT_GE(processor->fft_len(), 32u + 512u);
  const std::vector<Frame> input = ramp_block();
  std::vector<Frame> output(input.size());
  std::vector<f32> history;
  ASSERT_TRUE(processor->process(input, output, {0, 0, 1}, {0, 0, 1}, 0.5f, 0.5f, history));
  for (usize i = 0; i < input.size(); ++i) {
    ASSERT_NEAR(output[i].left, input[i].left * 0.5f, 1e-5f) << i;
    ASSERT_NEAR(output[i].right, input[i].left * 0.5f, 1e-5f) << "only the left channel is used";
  }
}

TEST(HrtfProcessorTest, GainRampsInFourSteps) {
  std::vector<f32> identity(16, 0.0f);
  identity[0] = 1.0f;
  auto processor = HrtfProcessor::create(test::uniform_sphere(identity), kHrtfInterpolationSteps, kHrtfBlockLen);
  const std::vector<Frame> input(kHrtfRenderFrames, Frame{1.0f, 1.0f});
  std::vector<Frame> output(input.size());
  std::vector<f32> history;
  ASSERT_TRUE(processor->process(input, output, {0, 0, 1}, {0, 0, 1}, 0.0f, 1.0f, history));
  // The gain is constant within a sub-block and already includes that step's increase: 0.25, 0.5,
  // 0.75, then 1.0. A ramp computed per sample would give other values at frame 100.
  for (usize k = 0; k < 4; ++k) EXPECT_NEAR(output[k * kHrtfBlockLen + 100].left, 0.25f * (k + 1), 1e-5f);
  // Output of a different size than the input must be refused.
  std::vector<Frame> short_output(10);
  EXPECT_FALSE(processor->process(input, short_output, {0, 0, 1}, {0, 0, 1}, 1, 1, history));
}

TEST(HrtfProcessorTest, HistoryCarriesTheConvolutionAcrossBlocks) {
  std::vector<f32> delay(600, 0.0f);
  delay[599] = 1.0f;  // longer than a sub-block: the answer comes from the previous ones
  auto processor = HrtfProcessor::create(test::uniform_sphere(delay), kHrtfInterpolationSteps, kHrtfBlockLen);
  ASSERT_TRUE(processor);
  std::vector<f32> history;
  std::vector<Frame> input(kHrtfRenderFrames, Frame{});
  input[kHrtfRenderFrames - 10] = Frame{1.0f, 0.0f};
  std::vector<Frame> first(input.size());
  ASSERT_TRUE(processor->process(input, first, {0, 0, 1}, {0, 0, 1}, 1, 1, history));
  std::vector<Frame> second(input.size());
  ASSERT_TRUE(processor->process(std::vector<Frame>(kHrtfRenderFrames), second, {0, 0, 1}, {0, 0, 1}, 1, 1, history));
  for (usize i = 0; i < second.size(); ++i) {
    // The impulse sits 10 frames before the end of the first block and is delayed by 599, so it
    // comes out 599 - 10 = 589 frames into the second, whose own input is silent.
    ASSERT_NEAR(second[i].left, i == 589 ? 1.0f : 0.0f, 1e-4f) << i;
  }
}

TEST(HrtfProcessorTest, SpheresWithoutPointsOrFacesCannotBeUsed) {
  EXPECT_FALSE(HrtfProcessor::create(HrirSphere{}, 4, 513));
  HrirSphere no_faces = test::uniform_sphere({1.0f});
  no_faces.faces.clear();
  EXPECT_FALSE(HrtfProcessor::create(no_faces, 4, 513));
}

TEST(HrtfRendererTest, BuildsOnceTheDataIsThereAndRemembersAFailure) {
  // The resource is still loading here, so the constructor cannot build a processor, and prepare()
  // does it after the commit.
  auto pending = Resource<HrirSphereResourceData>(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  HrtfRenderer renderer(pending);
  EXPECT_FALSE(renderer.processor);
  pending.untyped.commit_ok(std::make_unique<HrirSphereResourceData>(test::head_sphere()));
  EXPECT_TRUE(renderer.prepare());
  EXPECT_TRUE(renderer.processor);

  HrirSphere broken = test::uniform_sphere({1.0f});
  // One face alone has no edge that splits the set, so building the face tree fails. The data is
  // already loaded, so the constructor makes the attempt and sets build_failed.
  broken.faces.resize(1);
  HrtfRenderer failing(Resource<HrirSphereResourceData>::new_ok(Uuid::new_v4(), ResourceKind::External,
                                                                HrirSphereResourceData(broken)));
  EXPECT_FALSE(failing.processor);
  EXPECT_TRUE(failing.build_failed);
  EXPECT_FALSE(failing.prepare()) << "not tried again";
}

}  // namespace
}  // namespace torvu::sound
