/*
 * Follows voice from encoded packets to mixed sound: level control on single blocks, the sample
 * source the engine reads from, and the pump that joins the two. Packets enter a
 * `VoiceStreamRegistry`; `pump` pulls the decoded blocks, creates, updates or removes a `Sound`
 * node per speaker, and sends the blocks through a bounded channel to that node's source. A frame
 * therefore has to be pushed before the pump that should play it. Time is passed in as offsets
 * from `kT0`, so nothing waits on a real clock, and the last test runs the engine's mixer over the
 * result.
 */
#include "client/voice/voice_playback.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "client/audio/occlusion.hpp"
#include "client/config/settings.hpp"
#include "client/voice/voice_decoder.hpp"
#include "client/voice/voice_pcm_source.hpp"
#include "game/log.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/engine.hpp"
#include "torvu-sound/frame.hpp"
#include "voice_test_support.hpp"

namespace varlen::client {
namespace {

using namespace voice_test;
using game::PlayerId;

std::vector<std::int16_t> sine_block(f32 amplitude, usize from = 0, f32 hz = 1000.0f) {
  return tone(960, hz, amplitude, from);
}

// For amplitudes, not powers: a gain of 2 is about +6 dB.
f32 db(f32 x) { return 20.0f * std::log10(x); }

TEST(VoiceLevelControl, WantedGainTable) {
  struct Case {
    const char* name;
    f32 amplitude;  // of a 1 kHz sine, 16-bit scale
    int blocks;
    f32 target;
    f32 expected_db;
  };
  // A 1000-amplitude sine has a mean square of about -33.3 dB, so the first row would want +13.3
  // dB if the 19 blocks were enough. In the third row 20000 is about -7.3 dB and -40 would need
  // -32.7, hence the -12 limit. An amplitude of -1 is a marker for the 1000 sine plus a click;
  // there the peak, not the +18 limit, decides the gain.
  const Case cases[] = {
      {"the first 19 voiced blocks stay at 0 dB", 1000.0f, 19, -20.0f, 0.0f},
      // -40 dB of mean square: amplitude 0.01·√2 of full scale.
      {"-40 dB towards -20 is raised by +18 at most", 463.4f, 400, -20.0f, 18.0f},
      {"loud speech is lowered, by -12 at most", 20000.0f, 400, -40.0f, -12.0f},
      {"a full-scale peak lands at -1 dBFS", -1.0f, 400, -6.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceSpeaker s;
    const f32 fast = level_alpha(0.01f);
    for (int b = 0; b < c.blocks; ++b) {
      // The start offset grows by 960 a block, so the sine runs on without a jump at block edges.
      auto block = sine_block(c.amplitude < 0 ? 1000.0f : c.amplitude, usize(b) * 960);
      if (c.amplitude < 0) block[100] = 32767;  // quiet speech with one full-scale click
      s.level(block, c.target, 0.01f, fast);
    }
    EXPECT_NEAR(db(s.target_gain), c.expected_db, 0.3f) << s.voiced_blocks << " " << s.mean_square;
  }
}

TEST(VoiceLevelControl, HalfLifeChangeAndSoftClip) {
  VoiceSpeaker s;
  auto block = sine_block(1000.0f);
  s.level(block, -24.0f, 5.0f, level_alpha(5.0f));
  EXPECT_EQ(s.mean_square_alpha, level_alpha(5.0f));
  // Near 5 a float cannot hold a step of 1e-8, so the sum is still 5.0f. The 0.5 passed along with
  // it must be ignored, as the factor is replaced only when the half-life changes.
  s.level(block, -24.0f, 5.0f + 1e-8f, 0.5f);
  EXPECT_EQ(s.mean_square_alpha, level_alpha(5.0f)) << "an equal half-life keeps the factor";
  s.level(block, -24.0f, 10.0f, level_alpha(10.0f));
  EXPECT_EQ(s.halflife_s, 10.0f);
  EXPECT_EQ(s.mean_square_alpha, level_alpha(10.0f));
  // A per-sample factor at 48 kHz: after 5 s, or 240000 samples, half of the old average is left.
  EXPECT_NEAR(level_alpha(5.0f), 1.0 - std::pow(2.0, -1.0 / (5.0 * 48000.0)), 1e-10);

  // The clipper never lets a sample past -1 dBFS, and NaN never reaches the samples.
  VoiceSpeaker loud;
  loud.gain = 4.0f;
  std::vector<std::int16_t> full(960, 32767);
  loud.level(full, -6.0f, 5.0f, level_alpha(5.0f));
  // -1 dB is a factor of about 0.891, and 0.891 of full scale is about 29204.
  EXPECT_LE(*std::max_element(full.begin(), full.end()), 29204);
  VoiceSpeaker poisoned;
  // NaN survives ordinary averaging, so once in the mean square it would stay for the rest of the
  // stream unless the level code deals with it.
  poisoned.mean_square = std::numeric_limits<f32>::quiet_NaN();
  auto b = sine_block(1000.0f);
  poisoned.level(b, -24.0f, 5.0f, level_alpha(5.0f));
  EXPECT_TRUE(std::isfinite(poisoned.target_gain));
}

TEST(VoicePcmSourceTest, SilentForeverWhenEmptyAndGaplessWithBlocks) {
  auto [sender, receiver] = bounded_channel<VoicePcmBlock>(12);
  VoicePcmSource source(std::move(receiver));
  // `next` returns an optional, and an empty one does not equal 0.0f, so this also proves that the
  // source never ends while its queue is empty.
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(source.next(), 0.0f);
  (void)sender.send(VoicePcmBlock{1, 2, 3});
  (void)sender.send(VoicePcmBlock{4, 5});
  std::vector<f32> got;
  // Seven reads over five queued samples: both blocks join without a gap, then silence fills the
  // last two.
  for (int i = 0; i < 7; ++i) got.push_back(*source.next());
  EXPECT_EQ(got, (std::vector<f32>{1 / 32768.f, 2 / 32768.f, 3 / 32768.f, 4 / 32768.f, 5 / 32768.f, 0, 0}));
  EXPECT_EQ(source.channel_duration_in_samples(), 172800000u);
  EXPECT_EQ(source.debug(), "VoicePcmSource { .. }");
}

TEST(VoicePcmSourceTest, AWindowReadGivesWhatSampleBySampleGives) {
  // Each step queues some blocks on both sources, then takes a window of the given size from
  // each: whole runs from one, sample by sample from the other. Windows start and end inside
  // blocks, span several, outrun the queue into silence and meet an empty block.
  struct Step {
    std::vector<usize> block_sizes;
    usize window;
  };
  // Leftovers carry over between steps. After 100 of 1920 samples, the 2000 window gets 1820 and
  // 180 zeros. After 3 of the 7, the window of 10 gets 4, skips the empty block, gets 5 and then
  // one zero. The zero-size window must take nothing, so the last step still reads the single
  // sample queued before it.
  const Step steps[] = {{{960, 960}, 100}, {{}, 2000},       {{7, 0, 5}, 3},  {{}, 10},
                        {{960}, 4096},     {{960, 960, 960}, 4096}, {{1}, 0}, {{3}, 1}};
  auto [per_sample_in, per_sample_out] = bounded_channel<VoicePcmBlock>(12);
  auto [window_in, window_out] = bounded_channel<VoicePcmBlock>(12);
  VoicePcmSource per_sample(std::move(per_sample_out));
  VoicePcmSource windowed(std::move(window_out));
  // Rising values make a skipped, repeated or swapped sample visible. They total 5776, well within
  // 16 bits.
  std::int16_t next_value = 1;
  for (usize i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    for (const usize size : steps[i].block_sizes) {
      VoicePcmBlock block(size);
      for (auto& s : block) s = next_value++;
      ASSERT_EQ(per_sample_in.send(block), SendResult::Accepted);
      ASSERT_EQ(window_in.send(block), SendResult::Accepted);
    }
    std::vector<f32> want(steps[i].window);
    for (f32& s : want) s = *per_sample.next();
    // Filled with -1, which neither silence nor the positive samples can produce, so a slot left
    // unwritten shows up.
    std::vector<f32> got(steps[i].window, -1.0f);
    EXPECT_EQ(windowed.read(got), got.size());
    EXPECT_EQ(got, want);
  }
}

// A scene whose sound context has the "Gameplay" bus, a registry and a playback, on one clock.
struct Playback {
  // Holds everything one `pump` call needs, with defaults a case can change before pumping. Each
  // case gets its own, so counters and streams start from zero.
  torvu::Scene scene = torvu::Scene::make_new();
  VoiceStreamRegistry registry{kT0};
  VoicePlayback playback{kT0};
  std::unordered_map<PlayerId, std::string> ids;
  VoicePlayback::Overrides overrides;
  std::vector<std::vector<game::u8>> packets = tone_packets(50);
  bool auto_level = true;
  f32 teammate_volume = 1.0f;

  // The tests expect speakers on a bus of this name, so it is added under the root before any
  // pump.
  Playback() {
    auto state = scene.graph.sound_context.native().state();
    state->bus_graph.add_bus(torvu::sound::AudioBus("Gameplay"), state->bus_graph.root);
  }
  // Packets repeat after 50, but `seq` itself keeps counting, so the registry still sees an
  // unbroken sequence.
  void push(PlayerId who, game::u32 seq, Instant at, game::VoiceChannel channel = kTeam) {
    registry.push_frame(who, channel, seq, packets[seq % packets.size()], at);
  }
  void pump(Instant at, f32 dt = 0.02f) {
    playback.pump(scene, registry, auto_level, ids, overrides, teammate_volume, 1.0f, -24.0f, 5.0f, dt, at);
  }
  // Null when the player has no speaker or the handle no longer resolves to a `Sound`. Look it up
  // again after a pump that may replace the node.
  torvu::Sound* node(PlayerId who) {
    const auto s = playback.speakers.find(who);
    return s == playback.speakers.end() ? nullptr : scene.graph.try_get_as_mut<torvu::Sound>(s->second.node);
  }
};

TEST(VoicePlaybackPump, SpeakersFollowTheirStreams) {
  struct Case {
    const char* name;
    std::function<void(Playback&)> run;
  };
  const Case cases[] = {
      {"a team speaker: flat on Gameplay at the volume",
       [](Playback& p) {
         p.push(PlayerId(1), 0, kT0);
         p.pump(kT0);
         torvu::Sound* n = p.node(PlayerId(1));
         ASSERT_NE(n, nullptr);
         EXPECT_EQ(n->audio_bus.get(), "Gameplay");
         EXPECT_EQ(n->spatial_blend.get(), 0.0f);
         EXPECT_EQ(n->reverb_send.get(), 0.0f);
         EXPECT_EQ(n->status.get(), torvu::sound::Status::Playing);
         EXPECT_EQ(n->gain.get(), 1.0f);
         EXPECT_EQ(p.playback.blocks_pushed, 1u);
       }},
      {"fade: half at 4 m, silent from 8 m",
       [](Playback& p) {
         p.push(PlayerId(1), 0, kT0, spatial_at({4, 0, 0}));
         p.push(PlayerId(2), 0, kT0, spatial_at({0, 0, 9}));
         p.pump(kT0);
         // The distance fade, 1 - 4/8 = 0.5, is multiplied by the occlusion gain. Computing that
         // gain here for the same two points keeps the test from assuming it is 1.
         const OcclusionParams o = compute_occlusion_params(p.scene.graph, {0, 0, 0}, {4, 0, 0}, false);
         torvu::Sound* near = p.node(PlayerId(1));
         ASSERT_NE(near, nullptr);
         EXPECT_FLOAT_EQ(near->gain.get(), 0.5f * o.gain);
         EXPECT_EQ(near->spatial_blend.get(), 1.0f);
         EXPECT_EQ(near->radius.get(), 0.6f);
         EXPECT_EQ(near->max_distance.get(), 20.0f);
         EXPECT_EQ(near->rolloff_factor.get(), 0.2f);
         EXPECT_EQ(near->reverb_send.get(), 0.35f);
         EXPECT_EQ(near->base.local_transform().position().get(), glm::vec3(4, 0, 0));
         EXPECT_EQ(p.node(PlayerId(2))->gain.get(), 0.0f);
       }},
      {"team to spatial in one pump",
       [](Playback& p) {
         p.push(PlayerId(1), 0, kT0);
         p.pump(kT0);
         // The handle is kept because a change of channel kind replaces the node instead of
         // converting it: the old handle must go stale while the player still has a speaker.
         const auto old = p.playback.speakers.at(PlayerId(1)).node;
         p.push(PlayerId(1), 1, kT0 + 20ms, spatial_at({1, 0, 0}));
         p.pump(kT0 + 20ms);
         EXPECT_FALSE(p.scene.graph.is_valid_handle(old));
         ASSERT_NE(p.node(PlayerId(1)), nullptr);
         EXPECT_EQ(p.node(PlayerId(1))->spatial_blend.get(), 1.0f);
       }},
      {"muted: gain 0, frames still consumed",
       [](Playback& p) {
         // Overrides are keyed by the client's string id, so the player id has to be mapped first
         // or the mute would not be found.
         p.ids[PlayerId(1)] = "client-1";
         p.overrides["client-1"] = PlayerVoiceOverride{true, 1.0f};
         for (game::u32 s = 0; s < 3; ++s) p.push(PlayerId(1), s, kT0);
         p.pump(kT0);
         EXPECT_EQ(p.node(PlayerId(1))->gain.get(), 0.0f);
         EXPECT_TRUE(p.registry.speakers.at(PlayerId(1)).reorder.empty());
         // Blocks keep flowing at gain 0, so no backlog of old speech builds up while the player
         // is muted.
         EXPECT_EQ(p.playback.blocks_pushed, 3u);
       }},
      {"an evicted stream's speaker goes in the same pump",
       [](Playback& p) {
         p.push(PlayerId(1), 0, kT0);
         p.pump(kT0);
         const auto node = p.playback.speakers.at(PlayerId(1)).node;
         // No frame for 600 ms ends the stream, and the pump that evicts it must also remove the
         // node.
         p.pump(kT0 + 600ms);
         EXPECT_TRUE(p.playback.speakers.empty());
         EXPECT_FALSE(p.scene.graph.is_valid_handle(node));
       }},
      {"a 25th talking player is drained unheard",
       [](Playback& p) {
         // One frame each for 25 players against 24 places. The last player's frame is still
         // pulled and counted as unplaced, so that stream does not pile up.
         for (game::u32 id = 1; id <= 25; ++id) p.push(PlayerId(id), 0, kT0);
         p.pump(kT0);
         EXPECT_EQ(p.playback.active_speakers(), 24u);
         EXPECT_EQ(p.playback.blocks_unplaced, 1u);
         for (auto& [id, stream] : p.registry.speakers) EXPECT_TRUE(stream.reorder.empty());
       }},
      {"a full channel drops and counts",
       [](Playback& p) {
         for (game::u32 s = 0; s < 20; ++s) p.push(PlayerId(1), s, kT0);
         p.pump(kT0);
         // Five lead-in blocks were queued, and the streaming buffer read its first window.
         EXPECT_LE(p.playback.blocks_pushed, 12u);
         EXPECT_GT(p.playback.blocks_dropped, 0u);
         // How many fit depends on the lead-in and on the first read, so only the bound and the
         // sum are fixed: each of the 20 frames is counted once, as pushed or as dropped.
         EXPECT_EQ(p.playback.blocks_pushed + p.playback.blocks_dropped, 20u);
       }},
      {"a NaN volume silences the speaker with one warning a second",
       [](Playback& p) {
         // Created before the first pump, so that no warning escapes the count.
         game::log::CaptureSink log;
         p.teammate_volume = std::nanf("");
         p.push(PlayerId(1), 0, kT0);
         p.pump(kT0);
         p.push(PlayerId(1), 1, kT0 + 20ms);
         p.pump(kT0 + 20ms);
         EXPECT_EQ(p.node(PlayerId(1))->gain.get(), 0.0f);
         EXPECT_EQ(log.messages(game::log::Level::Warn, "client::voice_playback").size(), 1u);
         // Two pumps 20 ms apart shared one warning; a full second after the first, the next one
         // is due.
         p.push(PlayerId(1), 2, kT0 + 1s);
         p.pump(kT0 + 1s);
         EXPECT_EQ(log.messages(game::log::Level::Warn, "client::voice_playback").size(), 2u);
       }},
      {"a second with a speaker is reported, a second without one is not",
       [](Playback& p) {
         game::log::CaptureSink log;
         p.push(PlayerId(1), 0, kT0);
         // Still inside the first second, so nothing is reported yet. This frame and the one
         // pushed at 900 ms both count in the report at 1 s.
         p.pump(kT0 + 500ms);
         p.push(PlayerId(1), 1, kT0 + 900ms);
         p.pump(kT0 + 1s);
         const auto lines = log.messages(game::log::Level::Info, "client::voice_playback");
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_EQ(lines[0], "[voice] playback: 2 frames pushed/sec, 0 full-drops/sec, 1 active speakers");
         p.pump(kT0 + 1600ms);  // the stream went idle: its speaker is evicted
         ASSERT_TRUE(p.playback.speakers.empty());
         p.pump(kT0 + 2s);
         p.pump(kT0 + 3s);
         EXPECT_EQ(log.messages(game::log::Level::Info, "client::voice_playback").size(), 1u)
             << "nothing played: nothing to report";
       }},
      {"a NaN position keeps the old place and silences the speaker",
       [](Playback& p) {
         p.push(PlayerId(1), 0, kT0, spatial_at({2, 0, 0}));
         p.pump(kT0);
         p.push(PlayerId(1), 1, kT0 + 20ms, spatial_at({std::nanf(""), 0, 0}));
         p.pump(kT0 + 20ms);
         torvu::Sound* n = p.node(PlayerId(1));
         EXPECT_EQ(n->base.local_transform().position().get(), glm::vec3(2, 0, 0));
         EXPECT_EQ(n->gain.get(), 0.0f);
         // A running average that once took in NaN would stay NaN, so a later valid position has
         // to bring the sound back. The channel stays spatial, so `n` still points to the same
         // node.
         p.push(PlayerId(1), 2, kT0 + 40ms, spatial_at({2, 0, 0}));
         p.pump(kT0 + 40ms);
         EXPECT_GT(n->gain.get(), 0.0f) << "the smoothing was not poisoned";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Playback p;
    c.run(p);
  }
}

TEST(VoicePlaybackPump, AutoLevelOffPassesDecodedBlocksUnchanged) {
  for (const bool level : {false, true}) {
    SCOPED_TRACE(level);
    Playback p;
    p.auto_level = level;
    p.push(PlayerId(1), 0, kT0);
    p.pump(kT0);
    // The speaker's channel, read here instead of by the engine.
    auto [sender, receiver] = bounded_channel<VoicePcmBlock>(12);
    // Swapped only after the first pump, which creates the speaker. Frame 0 went to the engine's
    // own channel, so this receiver sees frames 1 to 5.
    p.playback.speakers.at(PlayerId(1)).sender = std::move(sender);
    for (game::u32 s = 1; s < 6; ++s) p.push(PlayerId(1), s, kT0 + 20ms);
    p.pump(kT0 + 20ms);
    VoiceStreamRegistry reference{kT0};
    std::vector<VoicePcmBlock> want;
    // The reference also decodes frame 0, though it is left out of the comparison, so that its
    // decoder has the same history when it reaches frame 1.
    for (game::u32 s = 0; s < 6; ++s) reference.push_frame(PlayerId(1), kTeam, s, p.packets[s], kT0);
    reference.pull_ready(PlayerId(1), kT0, [&](std::span<std::int16_t> b) {
      want.emplace_back(b.begin(), b.end());
      return true;
    });
    std::vector<VoicePcmBlock> got;
    while (auto b = receiver.recv()) got.push_back(std::move(*b));
    ASSERT_EQ(got.size(), 5u);
    // With levelling off the blocks must match bit for bit; with it on they must differ, which
    // shows that the switch really takes effect.
    EXPECT_EQ(got == std::vector<VoicePcmBlock>(want.begin() + 1, want.end()), !level);
  }
}

TEST(VoicePlaybackPump, AfterAStallOnlyWhatTheQueueHoldsIsDecoded) {
  Playback p;
  p.auto_level = false;
  p.push(PlayerId(1), 0, kT0);
  p.pump(kT0);
  auto [sender, receiver] = bounded_channel<VoicePcmBlock>(kVoiceSpeakerChannelCapacity);
  p.playback.speakers.at(PlayerId(1)).sender = std::move(sender);
  for (game::u32 s = 1; s <= 30; ++s) p.push(PlayerId(1), s, kT0 + 20ms);
  // Clears what the first pump counted, so the totals below cover only the 30 frames of the stall.
  p.playback.blocks_pushed = 0;
  p.playback.blocks_dropped = 0;
  p.pump(kT0 + 20ms);
  EXPECT_EQ(p.playback.blocks_pushed, 12u);
  // 30 frames minus the 12 the queue can hold.
  EXPECT_EQ(p.playback.blocks_dropped, 18u);
  EXPECT_TRUE(p.registry.speakers.at(PlayerId(1)).reorder.empty()) << "the backlog is caught up at once";

  VoiceStreamRegistry reference{kT0};
  std::vector<VoicePcmBlock> want;
  // Thirteen frames, 0 to 12, of which the first is skipped below. The twelve blocks heard are
  // thus the oldest of the backlog, and frames 13 to 30 are the ones given up.
  for (game::u32 s = 0; s <= 12; ++s) reference.push_frame(PlayerId(1), kTeam, s, p.packets[s], kT0);
  reference.pull_ready(PlayerId(1), kT0, [&](std::span<std::int16_t> b) {
    want.emplace_back(b.begin(), b.end());
    return true;
  });
  std::vector<VoicePcmBlock> got;
  while (auto b = receiver.recv()) got.push_back(std::move(*b));
  EXPECT_EQ(got, std::vector<VoicePcmBlock>(want.begin() + 1, want.end()));

  // A full queue takes nothing; once read, the next frame is heard.
  p.push(PlayerId(1), 31, kT0 + 40ms);
  // The loop above emptied the queue, so twelve one-sample fillers fill it exactly and frame 31
  // finds no room: 18 + 1 = 19 dropped.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(p.playback.speakers.at(PlayerId(1)).sender.send({1}), SendResult::Accepted);
  p.pump(kT0 + 40ms);
  EXPECT_EQ(p.playback.blocks_dropped, 19u);
  // Removes the fillers, so frame 32 fits and becomes the 13th block pushed.
  receiver.drain();
  p.push(PlayerId(1), 32, kT0 + 60ms);
  p.pump(kT0 + 60ms);
  EXPECT_EQ(p.playback.blocks_pushed, 13u);
  auto next = receiver.recv();
  ASSERT_TRUE(next);
  // A decoded frame has 960 samples, a filler has one, so this tells which of them came through.
  EXPECT_EQ(next->size(), 960u);
}

// Frames in, pumped every 20 ms, the scene synchronised and the real engine mixing the context on
// a second thread: the tone comes out.
std::vector<f32> play_through_engine(Playback& p, PlayerId who, usize frames) {
  // The first pass pushes packets 0 to 4, the second packet 5, the third packet 6, so four packets
  // stay in hand. The ten extra passes push nothing new and let the queue play out.
  constexpr usize kBurst = 4;
  // With no output device, the sound is mixed by the `render` call below, one 20 ms step per pass.
  const torvu::sound::SoundEngine engine = torvu::sound::SoundEngine::without_device();
  engine.state()->add_context(p.scene.graph.sound_context.native());
  std::vector<f32> left;
  for (usize f = 0; f < frames + 10; ++f) {
    const Instant now = kT0 + f * 20ms;
    // The first packets come in a burst, as after a join: the queue runs with that margin.
    for (usize seq = f == 0 ? 0 : f + kBurst; seq <= f + kBurst && seq < frames; ++seq)
      p.push(who, static_cast<game::u32>(seq), now);
    // The order matters: `pump` changes the nodes, `update` carries the changes into the sound
    // context, and only then is it mixed.
    p.pump(now);
    p.scene.graph.update(glm::vec2(1.0f), 0.02f, {});
    std::thread mixer([&] {
      // 44100 / 50 = 882 frames, as much time as one packet covers.
      std::vector<torvu::sound::Frame> out(torvu::sound::kMixingRate / 50);
      engine.state()->render(out);
      for (auto& fr : out) left.push_back(fr.left);
    });
    // Joined within the same pass, so the two threads never touch `left` or the scene at the same
    // time.
    mixer.join();
  }
  return left;
}

TEST(VoicePlaybackPump, TheMixedSpeakerReproducesTheTone) {
  for (const bool level : {false, true}) {
    SCOPED_TRACE(level ? "auto level" : "auto level off");
    Playback p;
    p.auto_level = level;
    const auto left = play_through_engine(p, PlayerId(7), 50);
    // The engine mixes at 44.1 kHz: the same tone at that rate.
    std::vector<f32> original(45000);
    for (usize i = 0; i < original.size(); ++i)
      original[i] = std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / double(torvu::sound::kMixingRate));
    usize lag = 0;
    // Skips the first 100 ms, where playback is still starting, and compares the next 800 ms. A
    // 440 Hz tone repeats about every 100 samples, so 2000 lags cover every phase the delay can
    // cause.
    const double c = best_correlation<f32, f32>(std::span(left).subspan(5 * 882, 40 * 882),
                                                std::span<const f32>(original), 2000, &lag);
    EXPECT_GT(c, 0.9) << "lag " << lag;
    usize silent = 0;
    // Zero crossings of the tone can also fall below 1e-5, but only for stray samples; a count
    // near 882 means real gaps, such as an empty queue.
    for (usize i = 5 * 882; i < 45 * 882; ++i) silent += std::abs(left[i]) < 1e-5f;
    EXPECT_LT(silent, 882u) << "less than 20 ms of gaps in the steady part";
  }
}

}  // namespace
}  // namespace varlen::client
