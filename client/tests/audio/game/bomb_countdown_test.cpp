// The planted bomb's beep track and beacon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "client/audio/game/bomb_countdown.hpp"
#include "client/fx/game_bomb.hpp"
#include "client/fx/grenade_visuals.hpp"
#include "client/net/game/bomb_messages.hpp"
#include "fx/game/fx_game_support.hpp"
#include "fx/game/remote_char_support.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-sound/buffer_loader.hpp"

namespace varlen::client {
namespace {

using namespace fx_test;

// Checks the beep track first as plain samples, then as a buffer built from the beep file, and
// last as a sound playing in a scene beside the beacon light. The track covers the whole 35 s
// countdown, so a bomb seen late starts it part of the way in instead of timing single beeps. The
// scene tests set the bomb's timer and call run, which moves the timer before it updates the
// sound. Paths are relative, so the tests that use the beep file first switch the working folder.
TEST(BombBeepTrack, SeventyNineBeepsAtAShrinkingIntervalAndARisingPitch) {
  constexpr usize kRate = 8000;
  std::vector<f32> beep(400);
  // The samples stay between 0.25 and 0.75 and never touch zero. The loop below can therefore take
  // the first zero as the end of the last beep.
  for (usize i = 0; i < beep.size(); ++i) beep[i] = 0.5f + 0.25f * std::sin(0.3f * static_cast<f32>(i));
  const BeepTrack track = render_bomb_beep_track(beep, kRate);
  EXPECT_EQ(track.samples.size(), beep.size() + 35 * kRate);
  ASSERT_EQ(track.beep_starts.size(), 79u);
  const auto seconds = [&](usize i) { return static_cast<f64>(track.beep_starts[i]) / kRate; };
  EXPECT_EQ(track.beep_starts[0], 0u);
  // The interval is 0.15 + 0.85 × time left / 35, which is 1 s at the start. It keeps shrinking
  // during the wait, so the second beep comes at 0.9879 s and not at 1 s.
  EXPECT_NEAR(seconds(1), 0.9879, 2e-4);
  EXPECT_NEAR(seconds(78), 34.9825, 2e-4);
  EXPECT_NEAR(seconds(78) - seconds(77), 0.152, 1e-3);
  // The first beep is the sample itself; the last is played about 1.3 times faster.
  EXPECT_EQ(track.samples[10], beep[10]);
  const usize last = track.beep_starts[78];
  usize heard = 0;
  while (last + heard < track.samples.size() && heard < beep.size() && track.samples[last + heard] != 0.0f) ++heard;
  // Played 1.3 times faster, the 400 samples last about 308.
  EXPECT_NEAR(static_cast<f64>(beep.size()) / static_cast<f64>(heard), 1.3, 0.01);
  for (const f32 s : track.samples) ASSERT_LE(std::fabs(s), 1.0f);
}

// Works in the generated sounds' folder while it lives.
struct InSounds {
  // This initializer runs before the constructor's body, so it holds the folder from before the
  // switch. The working folder belongs to the whole process, and without the way back later tests
  // would run in the wrong one.
  std::filesystem::path previous = std::filesystem::current_path();
  explicit InSounds(TickGame& t) {
    std::filesystem::current_path(remote_char_test::sounds_and_fonts());
    t.e.load_registry();
  }
  ~InSounds() { std::filesystem::current_path(previous); }
};

TEST(BombBeepTrack, IsBuiltFromTheGeneratedBeepFile) {
  TickGame t(false);
  InSounds in(t);
  const auto track = build_bomb_beep_track(t.e.engine.resource_manager);
  ASSERT_TRUE(track) << track.error();
  const auto beep = t.e.engine.resource_manager.request<torvu::sound::SoundBuffer>(std::string(kBombBeepPath));
  const usize rate = beep.data_ref()->sample_rate();
  EXPECT_EQ(track->data_ref()->sample_rate(), rate);
  EXPECT_EQ(track->data_ref()->channel_count(), 1u);
  EXPECT_EQ(track->data_ref()->channel_duration_in_samples(),
            beep.data_ref()->channel_duration_in_samples() + 35 * rate);
}

// Loaded by the silent loader of a process nobody hears, the beep gives a one-frame silent track.
TEST(BombBeepTrack, ASilentlyLoadedBeepGivesOneSilentFrame) {
  TickGame t(false);
  InSounds in(t);
  // The silent loader has to be in place before the track is built, because building requests the
  // beep file.
  t.e.engine.resource_manager.add_loader<torvu::sound::SoundBufferLoader>(
      torvu::sound::SoundBufferLoader::silent_loader());
  const auto track = build_bomb_beep_track(t.e.engine.resource_manager);
  ASSERT_TRUE(track) << track.error();
  const auto beep = t.e.engine.resource_manager.request<torvu::sound::SoundBuffer>(std::string(kBombBeepPath));
  EXPECT_EQ(track->data_ref()->sample_rate(), beep.data_ref()->sample_rate());
  EXPECT_EQ(track->data_ref()->channel_duration_in_samples(), 1u);
  EXPECT_EQ(track->data_ref()->samples()[0], 0.0f);
}

// A beep file that is not what the track needs gives the reason, never a track.
TEST(BombBeepTrack, AStereoStreamingEmptyOrMissingBeepIsRefusedWithItsReason) {
  using torvu::sound::GenericBuffer;
  const auto generic = [](usize channels, usize frames) {
    return torvu::sound::SoundBuffer(
        GenericBuffer{std::vector<f32>(channels * frames, 0.25f), channels, 44100, frames});
  };
  torvu::sound::StreamingBuffer streaming;
  streaming.generic = GenericBuffer{std::vector<f32>(64, 0.25f), 1, 44100, 64};
  struct Case {
    const char* what;
    std::optional<torvu::sound::SoundBuffer> buffer;  // none: no such file
    std::string error;
  };
  const std::string path(kBombBeepPath);
  // Each text is compared only as far as it goes. The one for the missing file ends in a colon and
  // a space because the loader's own reason follows.
  Case cases[] = {
      {"stereo", generic(2, 64), "bomb beep track: " + path + " must be mono (build enforces this for all oggs)"},
      {"streaming", torvu::sound::SoundBuffer(std::move(streaming)),
       "bomb beep track: " + path + " loaded as streaming buffer, expected generic"},
      {"empty", generic(1, 0), "bomb beep track: " + path + " decoded to zero samples"},
      {"missing", std::nullopt, "bomb beep track: failed to load " + path + ": "},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new game for each case keeps the buffer registered under this path by one case from being
    // found by the next.
    TickGame t(false);
    const auto& resources = t.e.engine.resource_manager;
    if (c.buffer)
      resources.add_built_in(torvu::BuiltInResource<torvu::sound::SoundBuffer>{
          path, std::nullopt, torvu::Resource<torvu::sound::SoundBuffer>::new_embedded(std::move(*c.buffer))});
    const auto track = build_bomb_beep_track(resources);
    ASSERT_FALSE(track);
    EXPECT_EQ(track.error().substr(0, c.error.size()), c.error);
  }
}

// The order of the members matters: `in` uses `t` in its constructor and is destroyed before it.
// The bomb is planted at (2, 0, 3), and each test sets the timer itself.
struct Beep {
  TickGame t{false};
  InSounds in{t};
  BoxScene s;
  Beep() {
    t.game.bomb.bomb_state.planted = true;
    t.game.bomb.bomb_state.position = {2.0f, 0.0f, 3.0f};
  }
  // The timer's run and the beep, as the sound frame runs them.
  void run(f32 dt) {
    Game& g = t.game;
    // The timer moves first, so the beep sees the time left after dt. With 35 s left and dt 0.1 a
    // new track starts at 0.1 s.
    bomb_messages::run_planted_timer(g.bomb, dt);
    update_bomb_beep(g.audio, {.bomb = g.bomb.bomb_state, .shown = g.bomb_scene}, s.scene,
                     t.e.engine.resource_manager, dt);
  }
  const torvu::Sound* source() const {
    return s.scene.graph.try_get_as<torvu::Sound>(t.game.audio.bomb_beep_source);
  }
};

TEST(BombBeep, ABombFirstSeenWith20sLeftStartsTheTrackAt15sAndTheBeaconInStep) {
  Beep b;
  // One step of 1/64 s brings the timer to exactly 20, since both numbers are exact in binary;
  // that allows the plain equality below. The track then starts at 35 - 20 = 15 s.
  b.t.game.bomb.bomb_state.timer = 20.0f + 1.0f / 64.0f;
  b.t.game.bomb_scene.bomb_beacon_light = create_bomb_beacon_light(b.s.scene, {2.0f, 0.15f, 3.0f});
  b.run(1.0f / 64.0f);
  ASSERT_NE(b.source(), nullptr);
  EXPECT_NEAR(b.source()->playback_time.get(), 15.0f, 1e-4f);
  EXPECT_FALSE(b.source()->play_once.get());
  EXPECT_EQ(b.t.game.bomb.bomb_state.timer, 20.0f);
  ASSERT_TRUE(b.t.game.audio.bomb_beep_track);
  // The beacon flashes on the beep the track starts with, then 0.15 + 0.85 × 20 / 35 s later.
  EXPECT_EQ(b.t.game.bomb_scene.bomb_beacon_phase, 1.0f);
  const f32 interval = 0.15f + 0.85f * 20.0f / 35.0f;
  f32 t = 0.0f;
  b.run(1.0f / 64.0f);
  t += 1.0f / 64.0f;
  // Runs until the next flash sets the phase back to 1, expected after about 0.636 s. The limit of
  // 2 s ends the loop if no flash comes.
  while (b.t.game.bomb_scene.bomb_beacon_phase < 1.0f && t < 2.0f) {
    b.run(1.0f / 64.0f);
    t += 1.0f / 64.0f;
  }
  EXPECT_NEAR(t, interval, 2.0f / 64.0f);
  const auto* light = b.s.scene.graph.try_get_as<torvu::PointLight>(b.t.game.bomb_scene.bomb_beacon_light);
  ASSERT_NE(light, nullptr);
  b.run(1.0f / 64.0f);
  // The flash fades over 0.15 s from 4.5 to a floor of 0.5. One step after it the intensity is (1
  // - 0.0156 / 0.15) × 4 + 0.5, about 4.08.
  EXPECT_NEAR(light->base_light.intensity.get(), (1.0f - (1.0f / 64.0f) / 0.15f) * 4.0f + 0.5f, 1e-4f);
}

TEST(BombBeep, DefusingRemovesTheSoundAndALaterPlantStartsAgain) {
  Beep b;
  b.t.game.bomb.bomb_state.timer = 35.0f;
  b.run(0.1f);
  const NodeHandle first = b.t.game.audio.bomb_beep_source;
  ASSERT_NE(b.source(), nullptr);
  EXPECT_NEAR(b.source()->playback_time.get(), 0.1f, 1e-4f);  // the frame's time already ran
  b.t.game.bomb.bomb_state.planted = false;
  b.run(0.1f);
  EXPECT_FALSE(b.s.scene.graph.try_get_node(first));
  EXPECT_TRUE(b.t.game.audio.bomb_beep_source.is_none());
  // The phase goes back to 1 and the elapsed time to 0, so a later plant begins with a beep and
  // carries nothing over from this bomb.
  EXPECT_EQ(b.t.game.audio.bomb_beep_phase, 1.0f);
  EXPECT_EQ(b.t.game.audio.bomb_beep_elapsed, 0.0f);
  b.t.game.bomb.bomb_state.planted = true;
  b.t.game.bomb.bomb_state.timer = 35.0f;
  b.run(0.1f);
  ASSERT_NE(b.source(), nullptr);
  EXPECT_NE(b.t.game.audio.bomb_beep_source, first);
  EXPECT_NEAR(b.source()->playback_time.get(), 0.1f, 1e-4f);
}

TEST(BombBeep, AWallGlidesTheGainDownOverFrames) {
  Beep b;
  b.t.game.bomb.bomb_state.timer = 30.0f;
  b.run(1.0f / 60.0f);
  b.run(1.0f / 60.0f);
  const f32 open = *b.t.game.audio.bomb_beep_occ_gain;
  // A thick wall between the listener (at the origin) and the bomb.
  b.s.box({1.0f, 0.0f, 1.5f}, {0.2f, 3.0f, 3.0f});
  b.s.update();
  // A step of only 1/240 s catches the gain on its way down; the second of frames after it lets
  // the gain settle.
  b.run(1.0f / 240.0f);
  const f32 after_one = *b.t.game.audio.bomb_beep_occ_gain;
  for (int i = 0; i < 60; ++i) b.run(1.0f / 60.0f);
  const f32 settled = *b.t.game.audio.bomb_beep_occ_gain;
  EXPECT_LT(settled, open);
  EXPECT_LT(after_one, open);
  EXPECT_GT(after_one, settled);  // not in one frame
  EXPECT_EQ(b.source()->gain.get(), settled);
}

TEST(BombBeep, ABeaconWhoseNodeWentIsClearedAndNoBeaconMeansSoundOnly) {
  Beep b;
  b.t.game.bomb.bomb_state.timer = 30.0f;
  b.t.game.bomb_scene.bomb_beacon_light = create_bomb_beacon_light(b.s.scene, {2.0f, 0.15f, 3.0f});
  b.s.scene.graph.remove_node(b.t.game.bomb_scene.bomb_beacon_light);  // a world reset
  b.run(1.0f / 60.0f);
  EXPECT_TRUE(b.t.game.bomb_scene.bomb_beacon_light.is_none());
  EXPECT_NE(b.source(), nullptr);
  // The first run found a dead handle and cleared it. This one starts without any beacon, and the
  // sound must go on in both.
  b.run(1.0f / 60.0f);
  EXPECT_NE(b.source(), nullptr);
}

}  // namespace
}  // namespace varlen::client
