/*
 * Checks that a track keeps its binding, curves, kind and id through the visitor's text form, that
 * unknown ids in such text fail the read with a precise error, and that cloned track data is
 * independent of its source. The first two tests get their text from save, and reading has to
 * visit the same region name, "Track", that save wrote.
 */
#include "torvu-animation/track.hpp"

#include <gtest/gtest.h>

namespace torvu::track_test {
namespace {

// The track is taken by non-const reference because the same visit method serves writing and
// reading, depending on the visitor.
std::string save(Track& track) {
  Visitor writer;
  EXPECT_TRUE(track.visit("Track", writer));
  return writer.save_ascii_to_string();
}

TEST(Track, RoundTripKeepsBindingCurvesKindAndId) {
  TrackDataContainer frames(TrackValueKind::Real);
  frames.set_curve(0, Curve({CurveKey(0.5f, 2.0f, CurveKeyKind::cubic(1.0f, -1.0f))}));
  Track saved(frames, ValueBinding::property("blend_shapes[2].weight", ValueType::F32));
  const std::string text = save(saved);
  // Pins the written text itself. A round trip alone would still pass if writer and reader changed
  // their ids together.
  EXPECT_NE(text.find("Binding[Id<u32:3>Name<str:\"blend_shapes[2].weight\">]"), std::string::npos) << text;

  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  Track loaded;
  ASSERT_TRUE(loaded.visit("Track", *reader));
  EXPECT_EQ(loaded.binding, saved.binding);
  EXPECT_EQ(loaded.frames.kind, TrackValueKind::Real);
  ASSERT_EQ(loaded.frames.curves.size(), 1u);
  EXPECT_EQ(loaded.frames.curves[0].keys()[0], saved.frames.curves[0].keys()[0]);
  EXPECT_EQ(loaded.id, saved.id);
}

TEST(Track, UnknownIdsFailTheRead) {
  Track track(TrackDataContainer(TrackValueKind::Real), ValueBinding::property("p", ValueType::F32));
  const std::string text = save(track);
  // Each row swaps one id in otherwise valid text, so the error can come from that id alone.
  const struct {
    std::string from;
    std::string to;
    std::string error;
  } cases[] = {
      {"Binding[Id<u32:3>", "Binding[Id<u32:4>", "Unknown ID for type `ValueBinding`: `4`"},
      {"ValueType[Id<u32:1>", "ValueType[Id<u32:46>", "Unknown ID for type `ValueType`: `46`"},
      {"Kind[Id<u32:0>", "Kind[Id<u32:6>", "Unknown ID for type `TrackValueKind`: `6`"},
  };
  for (const auto& c : cases) {
    std::string broken = text;
    const auto at = broken.find(c.from);
    // Without a match, replace would throw on npos, so a changed text format is reported here
    // together with the text.
    ASSERT_NE(at, std::string::npos) << text;
    broken.replace(at, c.from.size(), c.to);
    auto reader = Visitor::load_from_memory(broken);
    // The altered text still parses, since its syntax is intact; the unknown id is refused later,
    // in visit.
    ASSERT_TRUE(reader);
    Track loaded;
    const auto result = loaded.visit("Track", *reader);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().to_string().find(c.error), std::string::npos) << result.error().to_string();
  }
}

TEST(AnimationTracksData, CloneIsIndependent) {
  AnimationTracksData data;
  data.tracks.emplace_back(TrackDataContainer(TrackValueKind::Vector3), ValueBinding::position());
  auto copy = data.try_clone_box();
  ASSERT_TRUE(copy);
  auto& tracks = static_cast<AnimationTracksData&>(*copy).tracks;
  // A key added to the copy must not appear in the source. A copy that shared its curves would
  // fail the next check.
  tracks[0].frames.curves[0].keys_mut().emplace_back(1.0f, 1.0f, CurveKeyKind::linear());
  EXPECT_TRUE(data.tracks[0].frames.curves[0].keys().empty());
  EXPECT_EQ(data.type_uuid().to_string(), "044d9f7c-5c6c-4b29-8de9-d0d975a48256");
}

}  // namespace
}  // namespace torvu::track_test
