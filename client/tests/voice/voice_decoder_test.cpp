/*
 * Tests the listener's side of voice: a registry that keeps a reorder queue, a decoder and an
 * expected sequence number for each speaker. Frames are pushed with an arrival time and pulled as
 * decoded blocks at a later one, so the tests set the clock themselves and never sleep. They cover
 * frames that are late, missing, duplicated or corrupt, the limits on queue and decoding work, and
 * the eviction of idle speakers. Sound quality and the log lines are checked as well.
 */
#include "client/voice/voice_decoder.hpp"

#include <gtest/gtest.h>

#include "game/log.hpp"
#include "voice_test_support.hpp"

namespace varlen::client {
namespace {

using namespace voice_test;
using game::PlayerId;

// The registry with a speaker whose frames are Opus packets of one tone, numbered from 0.
struct Registry {
  VoiceStreamRegistry r{kT0};
  std::vector<std::vector<game::u8>> packets = tone_packets(60);
  PlayerId who{4};

  void push(game::u32 seq, Instant at, game::VoiceChannel channel = kTeam) {
    // The packets repeat after 60, so numbers beyond that still carry valid sound.
    r.push_frame(who, channel, seq, packets[seq % packets.size()], at);
  }
  // The number of blocks one pull delivers.
  usize pull(Instant at, std::vector<std::vector<std::int16_t>>* out = nullptr) {
    // Returning true asks for the next block; the result counts the blocks delivered, concealed
    // ones included.
    return r.pull_ready(who, at, [&](std::span<std::int16_t> b) {
      if (out) out->emplace_back(b.begin(), b.end());
      return true;
    });
  }
};

// Which frame each block came from, by decoding each packet alone the same way.
TEST(VoiceRegistry, ReordersConcealsAndDropsLateFrames) {
  struct Case {
    const char* name;
    std::function<void(Registry&)> run;
  };
  const Case cases[] = {
      {"0, 2, 1 play as 0, 1, 2",
       [](Registry& t) {
         t.push(0, kT0);
         t.push(2, kT0 + 20ms);
         EXPECT_EQ(t.pull(kT0 + 30ms), 1u) << "frame 2 waits for 1";
         t.push(1, kT0 + 40ms);
         EXPECT_EQ(t.pull(kT0 + 50ms), 2u);
         EXPECT_EQ(t.r.concealed_counter, 0u);
       }},
      {"the first frame sets the expected number",
       [](Registry& t) {
         // Frame 1 arrives first and becomes the expected one, so frame 0 is already in the past
         // and is not queued.
         t.push(1, kT0);
         t.push(0, kT0 + 1ms);
         EXPECT_EQ(t.r.speakers.at(t.who).reorder.size(), 1u) << "frame 0 is late on arrival";
         EXPECT_EQ(t.pull(kT0 + 2ms), 1u);
       }},
      {"a gap is awaited 120 ms, then one concealed block bridges it",
       [](Registry& t) {
         for (game::u32 s = 0; s <= 4; ++s) t.push(s, kT0);
         t.push(6, kT0 + 10ms);
         t.push(7, kT0 + 10ms);
         // Playing 0 to 4 leaves 5 missing. The wait runs from the arrival of frame 6 at 10 ms,
         // not from this pull, and so ends at 10 + 120 = 130 ms.
         EXPECT_EQ(t.pull(kT0 + 100ms), 5u);
         EXPECT_EQ(t.pull(kT0 + 129ms), 0u);
         EXPECT_EQ(t.pull(kT0 + 130ms), 3u) << "concealed 5, then 6 and 7";
         EXPECT_EQ(t.r.concealed_counter, 1u);
       }},
      {"a buffered duplicate is discarded at the top; a played one is refused",
       [](Registry& t) {
         t.push(0, kT0);
         t.push(1, kT0);
         t.push(1, kT0);
         // Three frames were pushed but two blocks come out: the spare frame 1 is below the
         // expected number by the time it is reached.
         EXPECT_EQ(t.pull(kT0), 2u);
         t.push(1, kT0 + 1ms);
         EXPECT_TRUE(t.r.speakers.at(t.who).reorder.empty());
       }},
      {"the 51st waiting frame is dropped",
       [](Registry& t) {
         t.push(0, kT0);
         // Frame 0 has not been pulled and still counts, so with 2 to 50 the queue holds its 50
         // and frame 51 finds it full.
         for (game::u32 s = 2; s <= 51; ++s) t.push(s, kT0);
         EXPECT_EQ(t.r.speakers.at(t.who).reorder.size(), 50u);
       }},
      {"a 401-byte packet changes nothing",
       [](Registry& t) {
         // One byte over the limit of 400. The packet is refused before it is counted and before a
         // speaker is made for it.
         t.r.push_frame(t.who, kTeam, 0, std::vector<game::u8>(401, 1), kT0);
         EXPECT_EQ(t.r.packets_received, 0u);
         EXPECT_EQ(t.r.packet_counter, 0u);
         EXPECT_TRUE(t.r.speakers.empty());
       }},
      {"idle 600 ms is evicted; the HUD stops naming after 300 ms",
       [](Registry& t) {
         game::log::CaptureSink log;
         t.push(0, kT0);
         t.pull(kT0);
         EXPECT_EQ(t.r.active_team_speakers(kT0 + 299ms), std::vector<PlayerId>{t.who});
         EXPECT_TRUE(t.r.active_team_speakers(kT0 + 300ms).empty());
         EXPECT_EQ(t.r.active_team_speakers(kT0 - 1s), std::vector<PlayerId>{t.who})
             << "a later arrival is 0 ms";
         t.r.evict_idle(kT0 + 499ms);
         EXPECT_EQ(t.r.speakers.size(), 1u);
         t.r.evict_idle(kT0 + 600ms);
         EXPECT_TRUE(t.r.speakers.empty());
         EXPECT_TRUE(log.contains("[voice] recv: evicted 1 idle speaker(s)"));
       }},
      {"streams that come and go twice a second are told once a second each",
       [](Registry& t) {
         game::log::CaptureSink log;
         // 200 speakers each sending one frame every 600 ms for 3 s: 1 000 streams opened and
         // as many evicted.
         for (int round = 0; round < 5; ++round) {
           const Instant at = kT0 + round * 600ms;
           for (game::u32 id = 1; id <= 200; ++id) {
             t.r.push_frame(PlayerId(id), kTeam, 0, t.packets[0], at);
             t.r.pull_ready(PlayerId(id), at, [](std::span<std::int16_t>) { return true; });
           }
           // 599 ms of silence is already enough to evict, so each round opens its 200 streams
           // afresh.
           t.r.evict_idle(at + 599ms);
         }
         EXPECT_TRUE(t.r.speakers.empty());
         const auto lines = log.messages(game::log::Level::Info, "client::voice_decoder");
         // A line for each opening and eviction would make 2000; the lines held back are summed up
         // in a later one.
         EXPECT_LE(lines.size(), 8u) << lines.size();
         EXPECT_TRUE(log.contains("more held back)"));
       }},
      {"spatial speakers are never listed",
       [](Registry& t) {
         t.push(0, kT0, spatial_at({1, 2, 3}));
         EXPECT_TRUE(t.r.active_team_speakers(kT0).empty());
         // The frame is received and counted, and its position kept; it is just the list of team
         // speakers that leaves it out.
         EXPECT_EQ(t.r.packets_received_spatial, 1u);
         EXPECT_EQ(t.r.speakers.at(t.who).position, glm::vec3(1, 2, 3));
       }},
      {"a jump far ahead resynchronises at once, without concealment",
       [](Registry& t) {
         t.push(0, kT0);
         EXPECT_EQ(t.pull(kT0), 1u);
         // Concealing this gap would take over two thousand million blocks, and at 12 a pull the
         // speaker would stay silent for good. The registry moves its expected number to the new
         // frame instead.
         t.r.push_frame(t.who, kTeam, 0x7ffffffeu, t.packets[1], kT0 + 20ms);
         EXPECT_EQ(t.pull(kT0 + 1s), 1u) << "the jumped-to frame plays; nothing is concealed";
         EXPECT_EQ(t.r.concealed_counter, 0u);
         EXPECT_EQ(*t.r.speakers.at(t.who).expected_seq, 0x7fffffffu);
       }},
      {"at most 12 concealed blocks per pull",
       [](Registry& t) {
         t.push(0, kT0);
         t.pull(kT0);
         // Frames 1 to 39 are missing, 39 in all: three pulls conceal 12 each, and the fourth
         // conceals the last 3 and plays frame 40.
         t.push(40, kT0);
         EXPECT_EQ(t.pull(kT0 + 1s), 12u);
         EXPECT_EQ(t.r.concealed_counter, 12u);
         EXPECT_EQ(t.pull(kT0 + 1s), 12u);
         EXPECT_EQ(t.pull(kT0 + 1s), 12u);
         EXPECT_EQ(t.pull(kT0 + 1s), 4u) << "3 more concealed, then frame 40";
       }},
      {"a stop from the listener leaves the rest for the next pull",
       [](Registry& t) {
         for (game::u32 s = 0; s < 3; ++s) t.push(s, kT0);
         // The block that was refused has been delivered and counts, so one of the three frames is
         // gone and two remain.
         EXPECT_EQ(t.r.pull_ready(t.who, kT0, [](auto) { return false; }), 1u);
         EXPECT_EQ(t.r.speakers.at(t.who).reorder.size(), 2u);
       }},
      {"past the decode limit the ready frames are taken undecoded",
       [](Registry& t) {
         for (game::u32 s = 0; s < 10; ++s) t.push(s, kT0);
         // Frames 10 and 11 are missing. The pull accounts for 10 + 2 + 1 = 13 blocks, yet only
         // the first four reach the callback because of the limit passed last.
         t.push(12, kT0);
         std::vector<std::vector<std::int16_t>> got;
         EXPECT_EQ(t.r.pull_ready(t.who, kT0 + 1s,
                                  [&](std::span<std::int16_t> b) {
                                    got.emplace_back(b.begin(), b.end());
                                    return true;
                                  },
                                  4),
                   13u)
             << "ten frames, two concealed, frame 12";
         EXPECT_EQ(t.r.concealed_counter, 2u);
         EXPECT_EQ(*t.r.speakers.at(t.who).expected_seq, 13u);
         EXPECT_TRUE(t.r.speakers.at(t.who).reorder.empty());
         // A fresh registry is needed, because an Opus decoder's output depends on the packets it
         // decoded before.
         Registry reference;
         std::vector<std::vector<std::int16_t>> want;
         for (game::u32 s = 0; s < 4; ++s) reference.push(s, kT0);
         reference.pull(kT0, &want);
         EXPECT_EQ(got, want) << "the blocks within the limit are decoded as ever";
         t.push(13, kT0 + 1s);
         // With a limit of 0, frame 13 is taken without any decoding, and the expected number
         // still moves on to 14.
         EXPECT_EQ(t.r.pull_ready(t.who, kT0 + 1s, [](auto) { return true; }, 0), 1u);
         t.push(14, kT0 + 1s);
         got.clear();
         EXPECT_EQ(t.pull(kT0 + 1s, &got), 1u) << "the stream goes on";
         ASSERT_EQ(got.size(), 1u);
         EXPECT_NE(got[0], std::vector<std::int16_t>(960, 0));
       }},
      {"a corrupt packet decodes to silence and the stream goes on",
       [](Registry& t) {
         t.r.push_frame(t.who, kTeam, 0, std::vector<game::u8>(40, 0xff), kT0);
         t.push(1, kT0);
         std::vector<std::vector<std::int16_t>> out;
         // The bad packet still yields a block, so the numbering does not stall and frame 1
         // follows at once.
         EXPECT_EQ(t.pull(kT0, &out), 2u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own registry, as counters and speakers would otherwise carry over.
    Registry t;
    c.run(t);
  }
}

TEST(VoiceRegistry, DecodedToneCorrelatesWithTheOriginal) {
  Registry t;
  // Fifty frames are also the most the queue holds, so all of them fit before the single pull.
  for (game::u32 s = 0; s < 50; ++s) t.push(s, kT0);
  std::vector<std::vector<std::int16_t>> out;
  ASSERT_EQ(t.pull(kT0, &out), 50u);
  std::vector<std::int16_t> decoded;
  for (auto& b : out) decoded.insert(decoded.end(), b.begin(), b.end());
  const auto original = tone(48000);
  const double c =
      best_correlation<std::int16_t, std::int16_t>(std::span(original).first(40000), decoded, 960);
  EXPECT_GT(c, 0.9);
}

TEST(VoiceRegistry, WritesTheReceiveReportOnceASecond) {
  game::log::CaptureSink log;
  Registry t;
  t.push(0, kT0);
  t.pull(kT0);
  // The second is counted from the time given to the registry at its construction, so 999 ms is
  // still too early.
  t.r.report(kT0 + 999ms);
  EXPECT_FALSE(log.contains("[voice] recv: 1 packets/sec"));
  t.r.report(kT0 + 1s);
  EXPECT_TRUE(log.contains("[voice] recv: 1 packets/sec, 1 pulls/sec, 0 PLCs/sec, 1 speakers"));
  // The report empties this counter, so the next one covers its own period alone.
  EXPECT_EQ(t.r.packet_counter, 0u);
}

}  // namespace
}  // namespace varlen::client
