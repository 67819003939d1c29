// The member tables of the sound resources: a buffer answers the name of its active case only.
#include <gtest/gtest.h>

#include "sound_test_support.hpp"
#include "torvu-sound/buffer.hpp"
#include "torvu-sound/hrir.hpp"
#include "torvu-sound/source.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::sound_member_table_test {
namespace {
using namespace field_rows;
using sound::GenericBuffer;
using sound::SoundBuffer;
using sound::StreamingBuffer;

// A streaming buffer over a short WAV in memory, its first block already read.
StreamingBuffer streaming_buffer() {
  // EXPECT_TRUE is used because the ASSERT macros of GoogleTest return without a value and do not
  // compile in a function that returns one. The buffer is moved out since it cannot be copied.
  auto buffer = StreamingBuffer::create(sound::DataSource::memory(sound::test::wav_s16(2, 22050, {1, -1, 2, -2})));
  EXPECT_TRUE(buffer.has_value());
  return std::move(*buffer);
}

// Takes the row by value and hands it back changed, so a row can be written and marked in one
// expression within the table.
TypeRow pinned(TypeRow row) {
  row.pin_docs = true;
  return row;
}

// The doc texts are compared as strings, so their leading space and wording belong to the expected
// value.
constexpr std::string_view kSamplesDoc =
    " Interleaved decoded samples (mono sounds: L..., stereo sounds: LR...) For streaming buffers it contains only "
    "small part of decoded data (usually something around 1 sec).";
constexpr std::string_view kUseCountDoc =
    " Count of sources that share this buffer, it is important to keep only one user of streaming buffer, because "
    "streaming buffer does not allow random access.";

TEST(SoundMemberTables, BuffersAndHrirSpheresConform) {
  // Each row gives a type name, a factory for a value, the fields that must be found and, in the
  // last list, names that must not be. SoundBuffer has two rows because its fields depend on the
  // active case: the default value answers Generic@0 and rejects Streaming@0, while one made from
  // a stream does the reverse. A case name without its @0 suffix is rejected as well.
  std::vector<TypeRow> rows = {
      pinned({"SoundBuffer", &make<SoundBuffer>, {typed("Generic@0", "torvu_sound::buffer::generic::GenericBuffer")},
              {}, {"Streaming@0", "Generic", "samples"}}),
      pinned({"SoundBuffer", &made<[] { return SoundBuffer(streaming_buffer()); }>,
              {typed("Streaming@0", "torvu_sound::buffer::streaming::StreamingBuffer")}, {},
              {"Generic@0", "Streaming", "generic", "use_count"}}),
      pinned({"GenericBuffer",
              &made<[] { return streaming_buffer().generic; }>,
              {{.name = "samples", .doc = kSamplesDoc},
               typed("channel_count", "usize"),
               typed("sample_rate", "usize"),
               typed("channel_duration_in_samples", "usize")},
              {},
              {"Samples", "values", "channels"}}),
      pinned({"Samples", &make<sound::Samples>, {{"0"}}, {}, {"values", "samples"}}),
      pinned({"StreamingBuffer",
              &made<streaming_buffer>,
              {typed("generic", "torvu_sound::buffer::generic::GenericBuffer"),
               {.name = "use_count", .doc = kUseCountDoc, .type = "usize"}},
              {},
              {"streaming_source", "Generic@0", "samples"}}),
      {"HrirSphereResourceData", &make<sound::HrirSphereResourceData>, {}, {}, {"hrir_sphere", "0"}},
  };
  // Adds one row for each of the three Status cases.
  for (TypeRow& row : enum_case_rows<sound::Status, 3>("Status", {"Playing", "0"})) rows.push_back(row);
  check_rows(rows);
}

// A streaming buffer reached by name is the buffer itself: its window and claim count, not a copy.
TEST(SoundMemberTables, AStreamingBufferIsReachedInPlace) {
  // Moves the stream in, so the buffer under test is the only holder of its window and count.
  SoundBuffer buffer(streaming_buffer());
  ReflectMut::of(buffer).field_mut("Streaming@0", [&](std::optional<ReflectMut> found) {
    ASSERT_TRUE(found);
    // Equal addresses prove that the name leads to the stored object. A copy could pass a
    // comparison of values, but writes to it would be lost.
    EXPECT_EQ(found->data(), static_cast<const void*>(buffer.as_streaming()));
    found->field_mut("use_count", [](std::optional<ReflectMut> count) {
      ASSERT_TRUE(count);
      *static_cast<usize*>(count->data()) = 1;
    });
  });
  // Also proves that both callbacks ran: ASSERT_TRUE inside a lambda leaves only that lambda, and
  // without the write the count would still be 0.
  EXPECT_EQ(buffer.as_streaming()->use_count, 1u);
  EXPECT_EQ(buffer.generic().channel_count, 2u);
  // Two stereo frames are four interleaved values.
  EXPECT_EQ(buffer.generic().samples.values.size(), 4u);

  // A streaming buffer cannot be copied, but one made anew replaces it and the old one comes back.
  auto mono = StreamingBuffer::create(sound::DataSource::memory(sound::test::wav_s16(1, 8000, {7, 8, 9})));
  ASSERT_TRUE(mono);
  // On success the result carries the replaced value, so the old stream comes back with the count
  // written above and its two channels.
  ReflectMut::of(buffer).set_field("Streaming@0", make_reflect_box(std::move(*mono)), [](SetFieldResult result) {
    ASSERT_TRUE(result);
    const auto* previous = static_cast<const StreamingBuffer*>((*result)->data());
    EXPECT_EQ(previous->use_count, 1u);
    EXPECT_EQ(previous->generic.channel_count, 2u);
  });
  EXPECT_EQ(buffer.as_streaming()->use_count, 0u);
  EXPECT_EQ(buffer.generic().channel_count, 1u);
}

}  // namespace
}  // namespace torvu::sound_member_table_test
