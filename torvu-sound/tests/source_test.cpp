/*
 * Checks how a sound source attaches to its buffer, positions playback, filters setter input and
 * survives a save and load. Plain and streaming buffers are both used because they behave
 * differently: a streaming one carries a use count that admits a single source, and seeking moves
 * its decoded block instead of a read position. Tests that share a stream between sources depend
 * on the order of their steps, since each assignment, refusal, copy or destruction must leave the
 * count as the next step expects.
 */
#include "torvu-sound/source.hpp"

#include <gtest/gtest.h>

#include "sound_test_support.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-sound/buffer_loader.hpp"

namespace torvu::sound {
namespace {

// A mono stream at 44100 Hz, decoded from a WAV image in memory; the default 10000 frames last
// about 227 ms.
Resource<SoundBuffer> streaming_resource(usize frames = 10000) {
  auto buffer = StreamingBuffer::create(DataSource::memory(test::wav_s16(1, 44100, std::vector<i16>(frames, 100))));
  return Resource<SoundBuffer>::new_ok(Uuid::new_v4(), ResourceKind::External, SoundBuffer(std::move(*buffer)));
}

// Call this only with a resource that is loaded as streaming, since the result of as_streaming is
// dereferenced directly.
usize use_count(const Resource<SoundBuffer>& resource) { return resource.data_ref()->as_streaming()->use_count; }

TEST(SoundSourceTest, SetBufferSetsTheResamplingMultiplier) {
  struct Case {
    usize rate;
    f64 multiplier;
  };
  // The multiplier is the buffer's rate divided by the 44100 Hz output rate: 22050 / 44100 = 0.5
  // and 48000 / 44100 = 1.0884.
  for (const Case c : {Case{22050, 0.5}, Case{48000, 1.08843537414966}}) {
    SoundSource source;
    ASSERT_TRUE(source.set_buffer(test::generic_resource({0.0f, 1.0f}, 1, c.rate)));
    EXPECT_NEAR(source.resampling_multiplier, c.multiplier, 1e-12);
  }
}

TEST(SoundSourceTest, AStreamingBufferServesOneSourceAtATime) {
  const Resource<SoundBuffer> stream = streaming_resource();
  // Held in an optional so that the source can be destroyed halfway through the test.
  std::optional<SoundSource> first(SoundSource{});
  ASSERT_TRUE(first->set_buffer(stream));
  EXPECT_EQ(use_count(stream), 1u);
  // Reassigning the held stream must neither be refused as in use nor raise the count to 2.
  ASSERT_TRUE(first->set_buffer(stream)) << "its own buffer again";
  EXPECT_EQ(use_count(stream), 1u);

  SoundSource second;
  // Gives the second source something to lose, so that the refusal below can be seen to leave it
  // attached.
  ASSERT_TRUE(second.set_buffer(test::generic_resource({1.0f})));
  auto refused = second.set_buffer(stream);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "streaming buffer in already in use");
  EXPECT_TRUE(second.buffer()) << "the previous buffer stays";
  auto built = SoundSourceBuilder().with_buffer(stream).build();
  EXPECT_EQ(built.error().to_string(), "streaming buffer in already in use");

  // The copy outlives the reset below, so a count of 0 there also shows that the copy holds no
  // claim.
  SoundSource copy = *first;
  EXPECT_FALSE(copy.buffer()) << "a copy never shares the stream";
  EXPECT_EQ(use_count(stream), 1u);
  first.reset();
  EXPECT_EQ(use_count(stream), 0u) << "dropping a source releases its claim";
  EXPECT_TRUE(second.set_buffer(stream));
}

TEST(SoundSourceTest, AFailedAssignmentKeepsTheClaimOnThePreviousStream) {
  const Resource<SoundBuffer> stream = streaming_resource();
  SoundSource source;
  ASSERT_TRUE(source.set_buffer(stream));
  // Stays pending for the whole test, so an assignment meets a buffer without data.
  const auto loading = Resource<SoundBuffer>(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  // The new buffer has to be accepted before the old claim is released; the other order would
  // leave the source detached and the stream free after this error.
  auto refused = source.set_buffer(loading);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "a buffer failed to load");
  EXPECT_EQ(source.buffer(), stream);
  EXPECT_EQ(source.playback_pos, 0.0);
  EXPECT_EQ(use_count(stream), 1u);
  // A second source tests the claim itself, beyond the number in the count.
  SoundSource other;
  EXPECT_FALSE(other.set_buffer(stream)) << "still held";
  EXPECT_FALSE(SoundSourceBuilder().with_buffer(loading).build());
  SoundSource empty;
  EXPECT_FALSE(empty.set_buffer(test::generic_resource({}))) << "nothing to play";
}

TEST(SoundSourceTest, PlaybackTimeIsClampedToTheDuration) {
  SoundSource source;
  // 88200 frames at 44100 Hz last 2 seconds, so 500 ms lands on frame 22050.
  ASSERT_TRUE(source.set_buffer(test::generic_resource(std::vector<f32>(88200, 0.0f))));
  source.set_playback_time(std::chrono::milliseconds(500));
  EXPECT_EQ(source.playback_pos, 22050.0);
  EXPECT_EQ(source.buf_read_pos, 22050.0);
  EXPECT_EQ(source.playback_time(), std::chrono::milliseconds(500));
  // 10 seconds would be frame 441000, so the position stops at the end, 88200.
  source.set_playback_time(std::chrono::seconds(10));
  EXPECT_EQ(source.playback_pos, 88200.0);
}

TEST(SoundSourceTest, StreamingPlaybackTimeSeeksAndStopRewinds) {
  const Resource<SoundBuffer> stream = streaming_resource(10000);
  SoundSource source;
  ASSERT_TRUE(source.set_buffer(stream));
  // 0.2 * 44100 = 8820. The stream itself seeks there, so its block starts at the new position and
  // the read position inside the block is 0; the block holds the remaining 1180 samples.
  source.set_playback_time(std::chrono::milliseconds(200));
  EXPECT_EQ(source.playback_pos, 8820.0);
  EXPECT_EQ(source.buf_read_pos, 0.0);
  EXPECT_EQ(stream.data_ref()->samples().size(), 10000u - 8820u);
  source.play();
  ASSERT_TRUE(source.stop());
  EXPECT_EQ(source.status, Status::Stopped);
  EXPECT_EQ(source.playback_pos, 0.0);
}

TEST(SoundSourceTest, SettersClampAndRefuseWhatIsNotANumber) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  SoundSource s;
  // A negative pitch loses its sign instead of being clamped to 0.
  s.set_pitch(-2.0);
  EXPECT_EQ(s.pitch, 2.0);
  // Sent while the pitch is 2, so a kept value can be told from a reset to 1.
  s.set_pitch(std::numeric_limits<f64>::quiet_NaN());
  EXPECT_EQ(s.pitch, 2.0);
  s.set_panning(3.0f);
  EXPECT_EQ(s.panning, 1.0f);
  s.set_reverb_send(-1.0f);
  EXPECT_EQ(s.reverb_send, 0.0f);
  s.set_lowpass_cutoff_hz(-5.0f);
  EXPECT_EQ(s.lowpass_cutoff_hz, 0.0f);
  s.set_gain(inf);
  s.set_gain(nan);
  EXPECT_EQ(s.gain, 1.0f);
  // One bad component refuses the whole vector: the valid x of 1 is not taken either.
  s.set_position({1.0f, nan, 0.0f});
  EXPECT_EQ(s.position, glm::vec3(0.0f));
  s.set_radius(nan);
  s.set_radius(-1.0f);
  EXPECT_EQ(s.radius, 0.0f);
  s.set_spatial_blend(nan);
  EXPECT_EQ(s.spatial_blend, 1.0f);
}

TEST(SoundSourceTest, SavedFieldsComeBackAndOptionalOnesDefault) {
  SoundSource source;
  source.name = "gun";
  ASSERT_TRUE(source.set_buffer(test::generic_resource({0.5f, 0.5f}, 1, 22050)));
  source.set_gain(0.5f);
  source.status = Status::Paused;
  source.bus = "Gameplay";
  source.set_position({1, 2, 3});
  source.set_reverb_send(0.25f);
  Visitor writer;
  ASSERT_TRUE(source.visit("Source", writer));
  // Goes through the binary form, so the bytes are tested as well as the field tree.
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  register_sound_resources(manager);
  // Has to be in place before the visit, which restores the buffer reference with its help.
  reader->blackboard().register_object(std::make_shared<ResourceManager>(manager));
  SoundSource loaded;
  ASSERT_TRUE(loaded.visit("Source", *reader));
  EXPECT_EQ(loaded.name, "gun");
  EXPECT_EQ(loaded.gain, 0.5f);
  EXPECT_EQ(loaded.status, Status::Paused);
  EXPECT_EQ(loaded.bus, "Gameplay");
  EXPECT_EQ(loaded.position, glm::vec3(1, 2, 3));
  EXPECT_EQ(loaded.reverb_send, 0.25f);
  EXPECT_EQ(loaded.resampling_multiplier, 0.5);
  EXPECT_TRUE(loaded.buffer());

  // An older record without the optional fields, and one with an unknown status.
  for (const u32 status : {2u, 7u}) {
    // Status 2 loads as Paused, while 7 matches no status and must fail the visit.
    Visitor old;
    {
      // The region lasts as long as this object, so the enclosing block closes it before the
      // record is saved. The inner blocks do the same for Buffer and Status, which keeps later
      // fields directly under Source.
      auto region = old.enter_region("Source");
      std::string name = "old";
      ASSERT_TRUE(torvu::visit("Name", name, old));
      {
        auto buffer = old.enter_region("Buffer");
        // Marks the buffer as absent, so this record loads without a resource manager on the
        // blackboard.
        u8 none = 0;
        ASSERT_TRUE(torvu::visit("IsSome", none, old));
      }
      f64 zero = 0.0, one = 1.0;
      f32 f = 0.0f, g = 1.0f;
      bool no = false;
      ASSERT_TRUE(torvu::visit("BufReadPos", zero, old));
      ASSERT_TRUE(torvu::visit("PlaybackPos", zero, old));
      ASSERT_TRUE(torvu::visit("Panning", f, old));
      ASSERT_TRUE(torvu::visit("Pitch", one, old));
      ASSERT_TRUE(torvu::visit("Gain", g, old));
      ASSERT_TRUE(torvu::visit("Looping", no, old));
      ASSERT_TRUE(torvu::visit("SpatialBlend", g, old));
      ASSERT_TRUE(torvu::visit("ResamplingMultiplier", one, old));
      {
        auto region_status = old.enter_region("Status");
        u32 id = status;
        ASSERT_TRUE(torvu::visit("Id", id, old));
      }
      glm::vec3 position{0.0f};
      ASSERT_TRUE(torvu::visit("PlayOnce", no, old));
      ASSERT_TRUE(torvu::visit("Radius", g, old));
      ASSERT_TRUE(torvu::visit("Position", position, old));
      ASSERT_TRUE(torvu::visit("MaxDistance", g, old));
      ASSERT_TRUE(torvu::visit("RolloffFactor", g, old));
    }
    auto old_reader = Visitor::load_from_memory(*old.save_binary_to_vec());
    SoundSource from_old;
    auto result = from_old.visit("Source", *old_reader);
    if (status == 7) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text(), "Unknown ID for type `Status`: `7`");
      continue;
    }
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(from_old.status, Status::Paused);
    // Bus, reverb send and low-pass cutoff were not written above, so these values are the
    // defaults.
    EXPECT_EQ(from_old.bus, "Master");
    EXPECT_EQ(from_old.reverb_send, 1.0f);
    EXPECT_TRUE(std::isinf(from_old.lowpass_cutoff_hz));
  }
}

TEST(SoundSourceTest, StatusReflection) {
  const Status status = Status::Paused;
  const ReflectRef view = ReflectRef::of(status);
  EXPECT_EQ(view.type_name(), "torvu_sound::source::Status");
  EXPECT_EQ(view.doc(), " Status (state) of sound source.");
  EXPECT_EQ(view.debug(), "Paused");
}

}  // namespace
}  // namespace torvu::sound
