/*
 * Calls sample_source() directly on sources and checks the block it leaves in frame_samples, along
 * with the status and read positions. Buffers whose sample values equal their frame index make the
 * read position visible in the output. Generic buffers cover ending, looping and pitch, and
 * streaming buffers add the change from one decoded block to the next. The position carries over
 * between calls, so successive calls on one source continue the sound.
 */
#include "torvu-sound/sampling.hpp"

#include <gtest/gtest.h>

#include "sound_test_support.hpp"

namespace torvu::sound {
namespace {

std::vector<f32> ramp(usize frames) {
  std::vector<f32> out;
  for (usize i = 0; i < frames; ++i) out.push_back(static_cast<f32>(i));
  return out;
}

// Builds a source that is ready to sample. play() comes last, once the buffer, pitch and looping
// are set.
SoundSource playing(Resource<SoundBuffer> buffer, f64 pitch = 1.0, bool looping = false) {
  SoundSource source;
  EXPECT_TRUE(source.set_buffer(std::move(buffer)));
  source.set_pitch(pitch);
  source.looping = looping;
  source.play();
  return source;
}

TEST(SamplingTest, ANonLoopingBufferEndsInsideTheBlock) {
  SoundSource source = playing(test::generic_resource(ramp(1000)));
  sample_source(source, 2052);
  ASSERT_EQ(source.frame_samples.size(), 2052u);
  for (usize i = 0; i < 1000; ++i) ASSERT_EQ(source.frame_samples[i], (Frame{f32(i), f32(i)}));
  // The rest of the block must be silence, and stopping rewinds both positions to 0.
  for (usize i = 1000; i < 2052; ++i) ASSERT_EQ(source.frame_samples[i], Frame{});
  EXPECT_EQ(source.status, Status::Stopped);
  EXPECT_EQ(source.playback_pos, 0.0);
  EXPECT_EQ(source.buf_read_pos, 0.0);
}

TEST(SamplingTest, LoopingRestartsAtFrameZero) {
  SoundSource source = playing(test::generic_resource(ramp(1000)), 1.0, true);
  sample_source(source, 2052);
  EXPECT_EQ(source.frame_samples[1000].left, 0.0f);
  // Frames 1000 and 2000 restart the buffer, so frame 2051 reads 2051 - 2000 = 51 and the next
  // read is at 52.
  EXPECT_EQ(source.frame_samples[2051].left, 51.0f);
  EXPECT_EQ(source.status, Status::Playing);
  EXPECT_EQ(source.playback_pos, 52.0);
}

TEST(SamplingTest, PitchInterpolatesBetweenNeighbouringFrames) {
  SoundSource slow = playing(test::generic_resource(ramp(1000)), 0.5);
  sample_source(slow, 8);
  EXPECT_EQ(slow.frame_samples[0].left, 0.0f);
  // Half pitch moves half a frame per output frame, so frame 1 lies midway between samples 0 and
  // 1, and eight frames advance the position by 4.
  EXPECT_EQ(slow.frame_samples[1].left, 0.5f);
  EXPECT_EQ(slow.frame_samples[4].left, 2.0f);
  EXPECT_EQ(slow.buf_read_pos, 4.0);

  SoundSource fast = playing(test::generic_resource(ramp(1000)), 2.0);
  sample_source(fast, 600);
  // Output frame 499 reads 499 * 2 = 998. Frame 500 would need sample 1000, one past the end.
  EXPECT_EQ(fast.frame_samples[499].left, 998.0f) << "the last frame read";
  EXPECT_EQ(fast.frame_samples[500], Frame{});
  EXPECT_EQ(fast.status, Status::Stopped);

  SoundSource stereo = playing(test::generic_resource({1.0f, -1.0f, 3.0f, -3.0f}, 2), 0.5);
  sample_source(stereo, 2);
  // Each channel is blended with its own neighbour: (1 + 3) / 2 = 2 on the left and -2 on the
  // right.
  EXPECT_EQ(stereo.frame_samples[1], (Frame{2.0f, -2.0f}));
}

TEST(SamplingTest, StreamingBlocksJoinWithoutAClick) {
  // The stream needs a second block to cross into. The 7096 values stay below the wrap at 30000,
  // so the signal only rises and a dip must come from the join.
  const usize frames = 4096 + 3000;
  std::vector<i16> samples;
  for (usize i = 0; i < frames; ++i) samples.push_back(static_cast<i16>(i % 30000));
  auto stream = StreamingBuffer::create(DataSource::memory(test::wav_s16(1, 44100, samples)));
  const auto resource = Resource<SoundBuffer>::new_ok(Uuid::new_v4(), ResourceKind::External, SoundBuffer(std::move(*stream)));
  SoundSource source = playing(resource, 1.5);
  sample_source(source, 2730);  // reads 4095 frames: right before the block change
  sample_source(source, 4);
  const f32 last = 4095.0f / 32768.0f;
  // The frames around the change interpolate between the old block's last frame and the new one's first.
  for (const Frame& f : source.frame_samples) EXPECT_GE(f.left, 4094.0f / 32768.0f - 1e-6f);
  EXPECT_NEAR(source.frame_samples[0].left, (4095.0f + 0.0f) / 32768.0f, 1e-3f);
  (void)last;

  auto other = StreamingBuffer::create(DataSource::memory(test::wav_s16(1, 44100, samples)));
  SoundSource exact = playing(Resource<SoundBuffer>::new_ok(Uuid::new_v4(), ResourceKind::External,
                                                            SoundBuffer(std::move(*other))),
                              1.0);
  // A negative position lies before the current block, where the stored last frame stands in. At
  // pitch 1 it must come out unblended: mixing it halfway with the block's first sample, 0, would
  // give 0.125.
  exact.buf_read_pos = -0.5;
  exact.prev_buffer_sample = Frame{0.25f, 0.25f};
  sample_source(exact, 16);
  EXPECT_EQ(exact.frame_samples[0], (Frame{0.25f, 0.25f})) << "the old block's last frame first";
  EXPECT_EQ(exact.frame_samples.size(), 16u);
}

TEST(SamplingTest, AStreamPlaysToItsEndAndStops) {
  const usize frames = 4096 + 100;
  auto stream = StreamingBuffer::create(DataSource::memory(test::wav_s16(1, 44100, std::vector<i16>(frames, 1000))));
  SoundSource source = playing(Resource<SoundBuffer>::new_ok(Uuid::new_v4(), ResourceKind::External,
                                                             SoundBuffer(std::move(*stream))));
  usize heard = 0;
  // The 4196 frames end in the third block, as two blocks cover 4104. The limit of four keeps the
  // test finite if the source never stops.
  for (int block = 0; block < 4 && source.status == Status::Playing; ++block) {
    sample_source(source, 2052);
    // Every stream sample is nonzero, so this counts real frames and leaves out the silent
    // padding.
    for (const Frame& f : source.frame_samples) heard += f.left != 0.0f ? 1 : 0;
  }
  EXPECT_EQ(source.status, Status::Stopped);
  EXPECT_EQ(heard, frames);
}

TEST(SamplingTest, BuffersThatCanGiveNothingNeverLoopForEver) {
  struct Case {
    const char* name;
    std::vector<f32> samples;
    f64 pitch;
    bool stops;
  };
  // All three sources loop over a single frame. Pitches 1.5 and 2 never obtain a usable frame from
  // it, so the source must stop rather than search on, while pitch 1 can repeat the frame.
  const Case cases[] = {
      {"one frame, fractional pitch", {0.5f}, 1.5, true},
      {"one frame, pitch 2", {0.5f}, 2.0, true},
      {"one frame, pitch 1 plays", {0.5f}, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundSource source = playing(test::generic_resource(c.samples), c.pitch, true);
    sample_source(source, 2052);
    // A full block is due whether or not the source stopped.
    EXPECT_EQ(source.frame_samples.size(), 2052u);
    EXPECT_EQ(source.status == Status::Stopped, c.stops);
  }
}

TEST(SamplingTest, WithoutALoadedBufferTheBlockIsSilentAndTheSourceKeepsPlaying) {
  SoundSource source;
  source.play();
  // A missing buffer counts as not there yet, so the source is not stopped.
  sample_source(source, 64);
  EXPECT_EQ(source.frame_samples, std::vector<Frame>(64));
  EXPECT_EQ(source.status, Status::Playing);
}

}  // namespace
}  // namespace torvu::sound
