/*
 * Builds small WAV and Ogg files in memory and checks what Decoder makes of them: format, length,
 * samples as floats, seeking and the refusal of bad input. next() yields one sample at a time with
 * the channels interleaved, while lengths count frames, so a stereo sound gives twice as many
 * samples as its length. Decoding and seeking move the same position.
 */
#include "torvu-sound/decoder.hpp"

#include <gtest/gtest.h>

#include "sound_test_support.hpp"

namespace torvu::sound {
namespace {

using test::put16;
using test::put32;

// Stops at the first empty result, so it collects what is left from the current position, not the
// whole sound.
std::vector<f32> drain(Decoder& decoder) {
  std::vector<f32> out;
  while (auto s = decoder.next()) out.push_back(*s);
  return out;
}

TEST(DecoderTest, WavSampleFormatsConvertToFloat) {
  struct Case {
    const char* name;
    u16 format;
    u16 bits;
    std::vector<u8> data;
    std::vector<f32> expected;
    bool extensible = false;
  };
  std::vector<u8> s16;
  for (const i16 v : {i16{-32768}, i16{0}, i16{16384}}) put16(s16, static_cast<u16>(v));
  std::vector<u8> s32;
  for (const i32 v : {i32{-2147483647 - 1}, i32{1073741824}}) put32(s32, static_cast<u32>(v));
  std::vector<u8> f32s;
  test::putf(f32s, 0.25f);
  test::putf(f32s, std::numeric_limits<f32>::quiet_NaN());
  std::vector<u8> f64s;
  for (const f64 v : {0.5, -0.125}) {
    u64 bits;
    std::memcpy(&bits, &v, 8);
    // WAV data is little-endian: the low byte goes first, whatever the byte order of the host.
    for (int i = 0; i < 8; ++i) f64s.push_back(static_cast<u8>(bits >> (8 * i)));
  }
  // Integers are divided by half their range, and u8 is first shifted by 128, so 255 gives 127 /
  // 128 = 0.9921875. The s24 bytes 00 00 40 are 0x400000, and 0x400000 / 0x800000 = 0.5. The
  // expected values are exact in f32, so the vectors can be compared without a tolerance.
  const Case cases[] = {
      {"u8", 1, 8, {128, 0, 255}, {0.0f, -1.0f, 0.9921875f}},
      {"s16", 1, 16, s16, {-1.0f, 0.0f, 0.5f}},
      {"s16 extensible", 1, 16, s16, {-1.0f, 0.0f, 0.5f}, true},
      {"s24", 1, 24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
      {"s32", 1, 32, s32, {-1.0f, 0.5f}},
      {"f32 with a NaN, which becomes silence", 3, 32, f32s, {0.25f, 0.0f}},
      {"f64", 3, 64, f64s, {0.5f, -0.125f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoder = Decoder::create(DataSource::memory(test::wav_file(c.format, 1, 8000, c.bits, c.data, c.extensible)));
    ASSERT_TRUE(decoder) << decoder.error().to_string();
    EXPECT_EQ(decoder->channel_count(), 1u);
    EXPECT_EQ(decoder->sample_rate(), 8000u);
    EXPECT_EQ(decoder->channel_duration_in_samples(), c.expected.size());
    EXPECT_EQ(drain(*decoder), c.expected);
  }
}

TEST(DecoderTest, WavLengthIsTheDataSizeOverTheFrameSizeAndSeeksAreExact) {
  std::vector<i16> samples;
  // Frame i holds the pair (i, -i), so a decoded sample tells both its frame and its channel.
  for (int i = 0; i < 3000; ++i) {
    samples.push_back(static_cast<i16>(i));
    samples.push_back(static_cast<i16>(-i));
  }
  auto decoder = Decoder::create(DataSource::memory(test::wav_s16(2, 44100, samples)));
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->channel_count(), 2u);
  EXPECT_EQ(decoder->channel_duration_in_samples(), 3000u);
  // Reading before the seek matters: the decoder may now hold decoded samples, which the seek has
  // to drop.
  EXPECT_EQ(*decoder->next(), 0.0f);
  ASSERT_TRUE(decoder->time_seek(std::chrono::milliseconds(50)));  // frame 2205
  EXPECT_EQ(*decoder->next(), 2205.0f / 32768.0f) << "the seek lands exactly, without stale samples first";
  EXPECT_EQ(*decoder->next(), -2205.0f / 32768.0f);
  ASSERT_TRUE(decoder->time_seek(std::chrono::seconds(10)));
  EXPECT_FALSE(decoder->next()) << "a seek past the end leaves nothing";
  ASSERT_TRUE(decoder->time_seek(std::chrono::seconds(0)));
  EXPECT_EQ(drain(*decoder).size(), 6000u);
}

TEST(DecoderTest, OggVorbisIsDecodedWithItsExactLength) {
  struct Case {
    int channels;
    usize frames;
  };
  // 300 frames fit in one packet: the sound still has its length.
  for (const Case c : {Case{1, 300}, Case{2, 20000}}) {
    SCOPED_TRACE(c.frames);
    const std::vector<f32> input = test::sine(c.frames, c.channels, 440.0f);
    auto decoder = Decoder::create(DataSource::memory(test::ogg_file(c.channels, 44100, input)));
    ASSERT_TRUE(decoder) << decoder.error().to_string();
    EXPECT_EQ(decoder->channel_count(), static_cast<usize>(c.channels));
    EXPECT_EQ(decoder->sample_rate(), 44100u);
    EXPECT_EQ(decoder->channel_duration_in_samples(), c.frames);
    const std::vector<f32> output = drain(*decoder);
    // Ends the test on a wrong length, because the loop below indexes output by the size of input.
    ASSERT_EQ(output.size(), input.size());
    f32 error = 0.0f;
    for (usize i = 0; i < input.size(); ++i) error = std::max(error, std::abs(output[i] - input[i]));
    EXPECT_LT(error, 0.1f) << "lossy, but the same tone";
  }
}

TEST(DecoderTest, OggSeekReachesTheEnd) {
  auto decoder = Decoder::create(DataSource::memory(test::ogg_file(1, 44100, test::sine(10000, 1, 300.0f))));
  ASSERT_TRUE(decoder);
  ASSERT_TRUE(decoder->time_seek(std::chrono::microseconds(200'000)));  // frame 8820
  // 1180 samples must be left. A seek that stopped at the start of a packet instead of the exact
  // frame would give another number.
  EXPECT_EQ(drain(*decoder).size(), 10000u - 8820u);
}

TEST(DecoderTest, RefusesWhatIsNoSoundFile) {
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    SoundError::Kind kind;
  };
  std::vector<u8> no_data = test::wav_s16(1, 44100, {1, 2});
  // The 12 bytes are the 8-byte chunk header and two samples of 2 bytes.
  no_data.resize(no_data.size() - 12);  // cut the "data" chunk away
  no_data[4] = 36;
  std::vector<u8> zero_rate = test::wav_s16(1, 0, {1, 2});
  std::vector<u8> broken_ogg = test::ogg_file(1, 44100, test::sine(1000, 1, 440.0f));
  broken_ogg.resize(60);
  // The kind tells how far recognition got. Bytes that are no known format, and an Ogg stream cut
  // within its headers, give DecoderError; a file recognised as WAV with an unusable header gives
  // InvalidHeader.
  const Case cases[] = {
      {"random bytes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, SoundError::Kind::DecoderError},
      {"empty", {}, SoundError::Kind::DecoderError},
      {"WAV without data", no_data, SoundError::Kind::InvalidHeader},
      {"WAV without a rate", zero_rate, SoundError::Kind::InvalidHeader},
      {"cut Ogg headers", broken_ogg, SoundError::Kind::DecoderError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoder = Decoder::create(DataSource::memory(c.bytes));
    ASSERT_FALSE(decoder);
    EXPECT_EQ(decoder.error().kind(), c.kind) << decoder.error().debug();
  }
}

TEST(DecoderTest, ACutOffWavEndsAtTheLastWholeFrame) {
  // Three stereo frames of 4 bytes make 12 bytes. After the cut 9 remain, which is 2 whole frames
  // and one stray byte. The header still announces 12, so the length has to follow the data that
  // is really there.
  std::vector<u8> bytes = test::wav_s16(2, 44100, {1, 2, 3, 4, 5, 6});
  bytes.resize(bytes.size() - 3);  // half of the last frame is gone
  auto decoder = Decoder::create(DataSource::memory(bytes));
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->channel_duration_in_samples(), 2u);
  EXPECT_EQ(drain(*decoder).size(), 4u);
}

}  // namespace
}  // namespace torvu::sound
