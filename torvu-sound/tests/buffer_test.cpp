/*
 * Tests the two kinds of sound buffer and the SoundBuffer that holds either of them. GenericBuffer
 * takes raw samples or decodes a whole file at creation, while StreamingBuffer keeps its source
 * and refills a window of at most 4096 frames on request. Small WAV and Ogg files built in memory
 * feed both, and a counting producer stands for a live source whose supply can grow. The later
 * tests save and reload a SoundBuffer and check what reflection reports about it.
 */
#include "torvu-sound/buffer.hpp"

#include <gtest/gtest.h>

#include "sound_test_support.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu::sound {
namespace {

// Yields 0, 1, 2 and so on, so a sample's value tells its place in the sequence and a lost or
// repeated one would show.
class CountingProducer final : public RawStreamingDataSource {
 public:
  explicit CountingProducer(usize available, usize channels = 1)
      : available_(available), channels_(channels) {}
  std::optional<f32> next() override {
    // An empty result isn't final: add raises the limit, and the next call carries on from the
    // same number.
    if (given_ >= available_) return std::nullopt;
    return static_cast<f32>(given_++);
  }
  usize sample_rate() const override { return 16000; }
  usize channel_count() const override { return channels_; }
  std::expected<void, SoundError> rewind() override {
    given_ = 0;
    return {};
  }
  std::expected<void, SoundError> time_seek(Duration) override { return {}; }
  // Zero, as the producer has no fixed length.
  usize channel_duration_in_samples() const override { return 0; }
  std::string debug() const override { return "CountingProducer"; }
  void add(usize more) { available_ += more; }

 private:
  usize available_;
  usize channels_;
  // Both the count of samples handed out and the value of the next one.
  usize given_ = 0;
};

TEST(GenericBufferTest, RawSamplesMustBeWholeFramesOfOneOrTwoChannels) {
  struct Case {
    usize channels;
    usize samples;
    bool ok;
  };
  // Three channels fail although 6 samples divide evenly, and 5 samples leave half a stereo frame.
  // No samples at all are fine for one channel, but zero channels are refused even then.
  for (const Case c :
       {Case{3, 6, false}, Case{2, 5, false}, Case{2, 4, true}, Case{1, 0, true}, Case{0, 0, false}}) {
    auto buffer =
        GenericBuffer::create(DataSource::raw(44100, c.channels, std::vector<f32>(c.samples, 0.5f)));
    EXPECT_EQ(buffer.has_value(), c.ok) << c.channels << " " << c.samples;
    if (!buffer) {
      EXPECT_EQ(buffer.error().debug(), "DataSourceError");
    } else {
      // Only accepted cases get here, which keeps the row with zero channels away from the
      // division.
      EXPECT_EQ(buffer->channel_duration_in_samples, c.samples / c.channels);
    }
  }
  auto empty = GenericBuffer::create(DataSource::raw(44100, 1, {}));
  EXPECT_EQ(empty->duration(), Duration{0});
  auto second = GenericBuffer::create(DataSource::raw(44100, 1, std::vector<f32>(44100)));
  EXPECT_EQ(second->duration(), std::chrono::seconds(1));
}

TEST(GenericBufferTest, DecodesAWholeFileAndRefusesOtherSources) {
  // Four interleaved samples in two channels make two frames, the first being 100 and -100.
  auto buffer = GenericBuffer::create(DataSource::memory(test::wav_s16(2, 22050, {100, -100, 200, -200})));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->channel_count, 2u);
  EXPECT_EQ(buffer->sample_rate, 22050u);
  EXPECT_EQ(buffer->channel_duration_in_samples, 2u);
  EXPECT_EQ(buffer->samples.values.size(), 4u);

  // A producer has no end to decode up to, so a buffer held whole refuses it.
  auto streaming = GenericBuffer::create(DataSource::raw_streaming(std::make_unique<CountingProducer>(10)));
  EXPECT_EQ(streaming.error().debug(), "DataSourceError");
  auto garbage = GenericBuffer::create(DataSource::memory({1, 2, 3}));
  // Three bytes are no known format, so this fails in the decoder, unlike the six channels below,
  // which decode but are then refused. Only the start is compared, leaving the decoder's own
  // wording free.
  EXPECT_TRUE(garbage.error().debug().starts_with("SoundError(DecoderError(")) << garbage.error().debug();
  auto six = GenericBuffer::create(DataSource::memory(test::ogg_file(6, 44100, test::sine(100, 6, 440.0f))));
  EXPECT_EQ(six.error().debug(), "DataSourceError");
}

TEST(StreamingBufferTest, ReadsBlocksOfFourThousandNinetySixFrames) {
  // One full block and a rest of 1000 frames.
  const usize frames = 4096 + 1000;
  std::vector<i16> samples(frames * 2, 7);
  auto buffer = StreamingBuffer::create(DataSource::memory(test::wav_s16(2, 44100, samples)));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->use_count, 0u);
  EXPECT_EQ(buffer->generic.channel_duration_in_samples, frames);
  EXPECT_EQ(buffer->generic.samples.values.size(), 2u * 4096) << "the first block is read at once";
  // A reference, so each read below replaces the buffer's own samples and the sizes are those of
  // the latest block.
  auto& window = buffer->generic.samples.values;
  buffer->streaming_source.read_next_samples_block_into(window);
  EXPECT_EQ(window.size(), 2u * 1000) << "the last block is shorter";
  buffer->streaming_source.read_next_samples_block_into(window);
  EXPECT_TRUE(window.empty()) << "and the one after it empty";
  // Even after the empty block, going back to the start gives a full first block again.
  ASSERT_TRUE(buffer->streaming_source.rewind());
  buffer->streaming_source.read_next_samples_block_into(window);
  EXPECT_EQ(window.size(), 2u * 4096);

  // Samples already in memory are refused as a stream, the reverse of the producer refused by
  // GenericBuffer.
  EXPECT_EQ(StreamingBuffer::create(DataSource::raw(44100, 1, {1.0f})).error().to_string(),
            "unsupported format of sound file");
}

TEST(StreamingBufferTest, ARawProducerEndsABlockWhenItHasNothing) {
  auto owned = std::make_unique<CountingProducer>(100);
  // Moving the unique_ptr hands over ownership but leaves the object in place, so this pointer
  // works as long as buffer lives.
  CountingProducer* producer = owned.get();
  auto buffer = StreamingBuffer::create(DataSource::raw_streaming(std::move(owned)));
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->generic.sample_rate, 16000u);
  // Creation asks for a block, and the producer runs dry after 100 samples, which end it early.
  EXPECT_EQ(buffer->generic.samples.values.size(), 100u);
  // 5100 are now available and 100 are taken, so the 5000 left exceed one block.
  producer->add(5000);
  buffer->streaming_source.read_next_samples_block_into(buffer->generic.samples.values);
  EXPECT_EQ(buffer->generic.samples.values.size(), 4096u) << "asked afresh, one block at most";
  // The first value continues the count after 0 to 99, so nothing was skipped between the blocks.
  EXPECT_EQ(buffer->generic.samples.values.front(), 100.0f);
}

TEST(SoundBufferTest, SavesOnlyItsKind) {
  for (const bool streaming : {false, true}) {
    SoundBuffer buffer =
        streaming ? SoundBuffer(*StreamingBuffer::create(DataSource::memory(test::wav_s16(1, 44100, {1, 2}))))
                  : SoundBuffer(*GenericBuffer::create(DataSource::raw(44100, 1, {1.0f})));
    Visitor writer;
    ASSERT_TRUE(buffer.visit("Buffer", writer));
    auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
    ASSERT_TRUE(reader);
    // Starts as a whole buffer with two samples, so loading has to change the kind in the
    // streaming round and drop the samples in both.
    SoundBuffer loaded(*GenericBuffer::create(DataSource::raw(44100, 1, {1.0f, 2.0f})));
    ASSERT_TRUE(loaded.visit("Buffer", *reader));
    EXPECT_EQ(loaded.is_streaming(), streaming);
    EXPECT_TRUE(loaded.samples().empty());
    if (streaming) {
      // The source isn't part of the saved data, so a loaded stream has none until it is given
      // one.
      EXPECT_TRUE(loaded.as_streaming()->streaming_source.is_null());
    }
  }
  // Writes a region by hand with an id that belongs to neither kind, to reach the error path of
  // loading.
  Visitor writer;
  {
    auto region = writer.enter_region("Buffer");
    u32 id = 2;
    ASSERT_TRUE(torvu::visit("Id", id, writer));
  }
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  SoundBuffer loaded;
  auto result = loaded.visit("Buffer", *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), VisitError::Kind::User);
  EXPECT_EQ(result.error().text(), "Unknown ID for type `SoundBuffer`: `2`");
}

TEST(SoundBufferTest, ReflectsItsTypesUnderTheirNames) {
  SoundBuffer buffer;
  EXPECT_EQ(buffer.reflect().type_name(), "torvu_sound::buffer::SoundBuffer");
  EXPECT_EQ(buffer.reflect().assembly_name(), "torvu-sound");
  // Neither way of cloning works for a SoundBuffer, though the GenericBuffer below can be cloned.
  EXPECT_FALSE(buffer.reflect().try_clone_box());
  EXPECT_EQ(buffer.try_clone_box(), nullptr);
  EXPECT_EQ(buffer.type_uuid().to_string(), "f6a077b7-c8ff-4473-a95b-0289441ea9d8");
  GenericBuffer generic;
  std::vector<std::string> names;
  ReflectRef::of(generic).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.descriptor->display_name));
  });
  // The order counts as well as the names.
  EXPECT_EQ(names, (std::vector<std::string>{"Samples", "Channel Count", "Sample Rate",
                                             "Channel Duration In Samples"}));
  EXPECT_TRUE(ReflectRef::of(generic).try_clone_box());
}

}  // namespace
}  // namespace torvu::sound
