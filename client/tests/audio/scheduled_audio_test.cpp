// The scheduled-audio queue: its cap, its firing walk and its log lines.
#include "client/audio/scheduled_audio.hpp"

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "game/scalars.hpp"

namespace varlen::client {
namespace {

using game::f32;

using namespace std::chrono_literals;

// Shared setup for the queue tests. Reload is the class of the entries that `at` makes, so
// `playing` needs to look up that one class alone.
struct QueueScene : audio_test::WallScene {
  audio_test::FreshAudioGlobals globals;
  ScheduledAudio audio;
  SoundTracker tracker;
  AudioInstant t0 = AudioInstant(50s);
  torvu::Resource<torvu::sound::SoundBuffer> buffer = audio_test::raw_buffer(std::vector<f32>(100, 0.5f));

  // Time, gain, spatial flag and tag are what a test may vary. The gain doubles as the entry's
  // identity, because `queued_gains` reports nothing else.
  ScheduledSound at(AudioInstant when, f32 gain, bool spatial = true, std::string_view tag = "reload") {
    return ScheduledSound{when, {1, 0, 0}, SoundClass::Reload, buffer, gain, 1.0, spatial, tag};
  }
  std::vector<f32> queued_gains() const {
    std::vector<f32> out;
    for (const auto& s : audio.queue) out.push_back(s.gain);
    return out;
  }
  game::usize playing() const {
    // Looked up with `find`, since a class without a started sound may have no entry and must
    // count as 0.
    const auto found = tracker.tracked.find(SoundClass::Reload);
    return found == tracker.tracked.end() ? 0 : found->second.size();
  }
};

TEST(ScheduledAudio, AFullQueueDropsItsOldestEntry) {
  QueueScene s;
  // Dropping by due time, soonest first, would spare this entry and leave gain 0.0 at the front.
  s.audio.schedule(s.at(s.t0 + 10s, 0.0f), s.t0);  // due last, inserted first
  // Adds 255 entries with gains 0.001 to 0.255, which brings the queue to exactly 256 without
  // dropping one.
  for (int i = 1; i < 256; ++i) s.audio.schedule(s.at(s.t0 + 1s, 0.001f * f32(i)), s.t0);
  EXPECT_EQ(s.audio.queue.size(), 256u);
  s.audio.schedule(s.at(s.t0 + 1s, 0.5f), s.t0);
  EXPECT_EQ(s.audio.queue.size(), 256u);
  // Gain 0.0 is gone and the entry from i = 1 has moved up to the front.
  EXPECT_EQ(s.audio.queue.front().gain, 0.001f);
  EXPECT_EQ(s.audio.queue.back().gain, 0.5f);
}

TEST(ScheduledAudio, DueEntriesStartInTheWalkOrderAndLaterOnesWait) {
  QueueScene s;
  audio_test::DebugLog d;
  s.audio.schedule(s.at(s.t0 - 1s, 0.1f), s.t0);  // already due
  s.audio.schedule(s.at(s.t0 + 2s, 0.2f), s.t0);
  s.audio.schedule(s.at(s.t0, 0.3f, false), s.t0);
  s.audio.schedule(s.at(s.t0 + 1s, 0.4f), s.t0);
  s.audio.fire_due(s.graph, s.tracker, s.t0);
  // The first due entry takes the last one's place; the third, due too, is then the last.
  EXPECT_EQ(s.queued_gains(), (std::vector<f32>{0.4f, 0.2f}));
  EXPECT_EQ(s.playing(), 2u);
  // At 1.5 s the entry due at 1 s starts, while the one due at 2 s stays queued.
  s.audio.fire_due(s.graph, s.tracker, s.t0 + 1500ms);
  EXPECT_EQ(s.queued_gains(), (std::vector<f32>{0.2f}));
  EXPECT_EQ(s.playing(), 3u);
  const auto lines = d.log.messages(game::log::Level::Debug, "client::scheduled_audio");
  // Four schedule lines and three fire lines.
  ASSERT_EQ(lines.size(), 7u);
  // This entry was due a second ago, yet its delay is logged as 0.000 and not as a negative
  // number.
  EXPECT_EQ(lines[0], "[FLYBY-SCHEDULE] tag=reload delay=0.000s gain=0.10 pitch=1.00 pos=(1.0,0.0,0.0)");
  EXPECT_EQ(lines[1], "[FLYBY-SCHEDULE] tag=reload delay=2.000s gain=0.20 pitch=1.00 pos=(1.0,0.0,0.0)");
  EXPECT_EQ(lines[4], "[FLYBY-FIRE] tag=reload pos=(1.0,0.0,0.0) gain=0.10");
  EXPECT_EQ(lines[5], "[FLYBY-FIRE] tag=reload pos=(1.0,0.0,0.0) gain=0.30");
}

}  // namespace
}  // namespace varlen::client
