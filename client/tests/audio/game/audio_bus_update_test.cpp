// The frame's mix pass on a real scene with the client's bus graph: the buses after tinnitus and
// wind, the volume settings and their guard, the loops, the mixer report and its source cap, the
// speakers panel, and the scenario's observations.
#include "client/audio/game/audio_bus_update.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/net/message_check.hpp"
#include "client/scenario/test_input.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/protocol/server_message.hpp"
#include "mix_support.hpp"
#include "net/game/loading_screen_ui.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client::mix_test {
namespace {

namespace proto = game::protocol;

// Runs whole frames of a MixGame after setting the player's senses, the settings or the spectated
// player, then reads back bus gains, the limiter drive, loop nodes, log lines and the speakers
// panel. Tests of smoothed values run many frames of 0.05 s so that the accumulators settle, while
// the volume tests step one frame at a time because the category volumes take effect a frame late.
// The players made here serve as spectated players, named speakers and snapshot entries.
proto::NetworkPlayer remote(u32 id, std::string name = "Remote") {
  proto::NetworkPlayer p;
  p.id = PlayerId(id);
  p.name = std::move(name);
  p.is_alive = true;
  return p;
}

TEST(AudioBusUpdate, TinnitusAndWindOfTheViewedPlayerSetTheBuses) {
  struct Case {
    const char* what;
    f32 tinnitus;
    glm::vec3 velocity;
    f32 gameplay, cutoff, ambient, reverb;
  };
  // Ringing almost mutes Gameplay, closes its filter to 350 Hz and silences Ambient and Reverb. A
  // 40 m/s fall only halves Gameplay and Ambient and leaves Reverb at its full 4.5.
  const Case cases[] = {
      {"quiet", 0.0f, {0, 0, 0}, 1.0f, 22000.0f, 1.0f, 4.5f},
      {"ringing", 1.0f, {0, 0, 0}, 0.04f, 350.0f, 0.0f, 0.0f},
      {"falling at 40 m/s", 0.0f, {0, -40, 0}, 0.5f, 1500.0f, 0.5f, 4.5f},
  };
  for (const Case& c : cases) {
    MixGame m;
    m.game.local_senses.local_tinnitus_level = c.tinnitus;
    m.game.player.state.velocity = game::WorldVec(c.velocity);
    m.frames(400, 0.05f);  // 20 s: both accumulators have arrived
    EXPECT_NEAR(m.bus("Gameplay")->gain, c.gameplay, 1e-3f) << c.what;
    // The filter is looked up as the first effect of the Gameplay bus, so putting another effect
    // ahead of it breaks this check.
    auto gameplay = m.bus("Gameplay");
    EXPECT_NEAR(gameplay->effects.front().get_if<snd::LowPassFilterEffect>()->cutoff_frequency_hz, c.cutoff, 1.0f)
        << c.what;
    EXPECT_NEAR(m.bus("Ambient")->gain, c.ambient, 1e-3f) << c.what;
    EXPECT_NEAR(m.bus("Reverb")->gain, c.reverb, 1e-3f) << c.what;
  }
  // A spectated player's replicated level and velocity count; in free roam both decay away.
  MixGame m;
  m.game.remote.remote_players[PlayerId(7)] = remote(7);
  m.game.remote.remote_players[PlayerId(7)].tinnitus_level = 1.0f;
  m.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  m.game.spectating.spectated_player_id = PlayerId(7);
  m.frames(100, 0.05f);
  EXPECT_NEAR(m.bus("Gameplay")->gain, 0.04f, 1e-3f);
  // Player 7 still has a level of 1 in remote_players. The fall to zero therefore comes from the
  // camera mode, which no longer takes that player as the one being heard.
  m.game.spectating.spectator_mode = SpectatorMode::FreeRoam;
  m.frames(100, 0.05f);
  EXPECT_NEAR(m.game.audio.tinnitus_accumulator.current, 0.0f, 1e-4f);
  EXPECT_NEAR(m.bus("Gameplay")->gain, 1.0f, 1e-3f);
}

TEST(AudioBusUpdate, TheVolumesDriveTheLimiterAndTheCategories) {
  MixGame m;
  m.game.settings.master_volume = 0.8f;
  m.game.settings.combat_volume = 2.0f;
  m.game.settings.reverb_volume = 0.5f;
  m.frame();
  // The limiter is driven at 1.5 times the master volume: 0.8 × 1.5 = 1.2. The default of 0.5
  // gives the 0.75 seen in other tests.
  EXPECT_FLOAT_EQ(m.limiter_drive(), 1.2f);
  EXPECT_EQ(audio_mix_globals().vol_combat, 2.0f);
  EXPECT_EQ(audio_mix_globals().vol_reverb, 0.5f);
  EXPECT_NEAR(m.bus("Reverb")->gain, 4.5f, 1e-5f) << "this frame used the last frame's volumes";
  m.frame();
  // The second frame reads the volume stored by the first: 4.5 × 0.5 = 2.25.
  EXPECT_NEAR(m.bus("Reverb")->gain, 2.25f, 1e-5f);
  // Master 0: nothing reaches the limiter, the bus gains stay as computed.
  m.game.settings.master_volume = 0.0f;
  m.frame();
  EXPECT_EQ(m.limiter_drive(), 0.0f);
  // Master volume acts on the limiter's drive and leaves the primary bus at 1. Only no_sound, set
  // below, takes the primary gain itself to 0.
  EXPECT_EQ(m.primary_gain(), 1.0f);
  EXPECT_NEAR(m.bus("Gameplay")->gain, 1.0f, 1e-5f);
  m.game.config.no_sound = true;
  m.frame();
  EXPECT_EQ(m.primary_gain(), 0.0f);
}

TEST(AudioBusUpdate, VolumesAreFlooredAtZeroAndANonFiniteOneTakesItsDefault) {
  // An infinite volume used to stop the client at every start (settings.json numbers past the
  // float range now take their defaults as the file is read; the record can still hold one).
  MixGame m;
  m.game.settings.master_volume = std::numeric_limits<f32>::infinity();
  m.game.settings.combat_volume = std::numeric_limits<f32>::infinity();
  m.game.settings.ambience_volume = -3.0f;
  m.game.settings.reverb_volume = 1e38f;
  // More than one frame is needed, since the Reverb gain is computed from the volumes stored by
  // the frame before.
  m.frames(3);
  EXPECT_FLOAT_EQ(m.limiter_drive(), 0.75f) << "the default 0.5 in place of inf";
  EXPECT_EQ(audio_mix_globals().vol_combat, 1.0f);
  EXPECT_EQ(audio_mix_globals().vol_ambience, 0.0f) << "a negative volume is silence";
  // The volume of 1e38 is capped at 1e6 before it multiplies the bus's 4.5, which keeps the
  // product finite.
  EXPECT_FLOAT_EQ(m.bus("Reverb")->gain, 4.5e6f) << "loud, and finite";
  // The command line's override reaches the limiter as it is: 40 drives it at 60.
  m.game.settings.master_volume = 40.0f;
  m.game.settings.explosion_volume = 7.0f;
  m.game.settings.ui_volume = 0.2f;
  m.frame();
  EXPECT_FLOAT_EQ(m.limiter_drive(), 60.0f);
  EXPECT_EQ(audio_mix_globals().vol_explosion, 7.0f);
  EXPECT_EQ(audio_mix_globals().vol_ui, 0.2f);

  struct Case {
    const char* what;
    f32 master, explosion;
    f32 want_master, want_explosion;
  };
  // Values above the settings screen's range pass unchanged up to 1e6, and negative ones become 0.
  // Not-a-number takes each setting's own default, 0.5 for master and 1 for explosion, so a single
  // shared fallback would fail here.
  const Case cases[] = {
      {"above the screen's range", 9.0f, 4.0f, 9.0f, 4.0f},
      {"below zero", -2.0f, -1.0f, 0.0f, 0.0f},
      {"not a number", NAN, NAN, 0.5f, 1.0f},
      {"past what the mix can carry", 3e38f, 1e38f, 1e6f, 1e6f},
  };
  for (const Case& c : cases) {
    GameSettings s = GameSettings::make_default();
    s.master_volume = c.master;
    s.explosion_volume = c.explosion;
    EXPECT_EQ(mix_volumes(s).master, c.want_master) << c.what;
    EXPECT_EQ(mix_volumes(s).explosion, c.want_explosion) << c.what;
  }
}

TEST(AudioBusUpdate, WithoutTheGameplayBusTheRestStillRuns) {
  MixGame m(false);
  {
    // The state is held only inside this block and let go before the frames run, since the mix
    // pass works on the same sound context.
    auto state = m.scene.graph.sound_context.native().state();
    snd::AudioBus reverb("Reverb");
    reverb.effects.emplace_back(snd::StereoReverb());
    // Only Reverb hangs under the root here. Its gain must still arrive at 4.5, so the pass may
    // not give up when the lookup of Gameplay finds nothing.
    state->bus_graph.add_bus(std::move(reverb), state->bus_graph.root);
  }
  m.game.settings.master_volume = 1.0f;
  m.frames(3);
  EXPECT_FALSE(m.bus("Gameplay").has_value());
  EXPECT_NEAR(m.bus("Reverb")->gain, 4.5f, 1e-5f);
}

TEST(AudioBusUpdate, TheLoopsAreBuiltOnceAndRebuiltWhenTheirNodeIsGone) {
  MixGame m;
  m.game.local_senses.local_tinnitus_level = 1.0f;
  m.frames(100, 0.05f);
  const NodeHandle ring = m.game.audio.tinnitus_loop_handle, wind = m.game.audio.wind_loop_handle;
  ASSERT_NE(m.sound(ring), nullptr);
  ASSERT_NE(m.sound(wind), nullptr);
  EXPECT_NEAR(m.sound(ring)->gain.get(), 0.42f, 1e-3f);
  // The ring plays on Primary, not on Gameplay. At full tinnitus Gameplay sinks to 0.04, and the
  // ring would be muffled along with the sounds it is meant to cover.
  EXPECT_EQ(m.sound(ring)->audio_bus.get(), "Primary");
  EXPECT_TRUE(m.sound(ring)->looping.get());
  // The wind loop exists even while it is silent; its gain alone follows the speed.
  EXPECT_EQ(m.sound(wind)->gain.get(), 0.0f);
  m.frame();
  EXPECT_EQ(m.game.audio.tinnitus_loop_handle, ring) << "built once";
  // A scene change took the nodes: the loops come back instead of staying silent for good.
  m.scene.graph.remove_node(ring);
  m.scene.graph.remove_node(wind);
  m.frame();
  EXPECT_NE(m.sound(m.game.audio.tinnitus_loop_handle), nullptr);
  EXPECT_NE(m.sound(m.game.audio.wind_loop_handle), nullptr);
  // The level lives in the game's accumulator and not in the node, so the rebuilt loop is at 0.42
  // at once and does not fade in again.
  EXPECT_NEAR(m.sound(m.game.audio.tinnitus_loop_handle)->gain.get(), 0.42f, 1e-3f);
}

TEST(AudioBusUpdate, TheMixerReportComesOnceASecondOnceSomethingPlayedAndTheSourceCapStopsNothing) {
  MixGame m;
  m.frames(62);
  EXPECT_TRUE(m.log.messages(Level::Info, "client::audio").empty()) << "nothing has reached the limiter yet";
  {
    auto state = m.scene.graph.sound_context.native().state();
    snd::AudioBus* primary = state->bus_graph.try_get_bus_mut(state->bus_graph.root);
    // The peak is written by hand in place of a real sound. The limiter has to be the first effect
    // of the primary bus, or std::get throws.
    std::get<snd::LimiterEffect>(primary->effects.front().value).peak_input_seen = 0.25f;
  }
  // This makes 121 frames, still without a line. The three that follow reach the next report, so
  // setting the peak does not itself trigger one.
  m.frames(59);
  EXPECT_TRUE(m.log.messages(Level::Info, "client::audio").empty());
  m.frames(3);
  const auto lines = m.log.messages(Level::Info, "client::audio");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[BUS-DBG] primary=1.0000 limiter_drive=0.7500 peak_in=0.2500")) << lines[0];
  EXPECT_NE(lines[0].find(" Primary=1.0000 Gameplay=1.0000 Reverb=4.5000 Ambient=1.0000"), std::string::npos)
      << lines[0];

  // A leak of looping sources: past 127 a warning, past 255 an error with the per-bus counts,
  // and no loop is built while it lasts.
  const auto add_sources = [&](int n, const char* bus) {
    auto state = m.scene.graph.sound_context.native().state();
    for (int i = 0; i < n; ++i) {
      snd::SoundSource source;
      source.bus = bus;
      state->add_source(std::move(source));
    }
  };
  // 130 sources lie above 127 and, even with the two loops, below 256, so this stage gives a
  // warning and no error.
  add_sources(130, "Ambient");
  m.frames(61);
  EXPECT_EQ(m.log.messages(Level::Warn, "client::audio").size(), 1u);
  add_sources(130, "Gameplay");
  // Removing the ring would normally bring it back in the next frame. Over the cap the pass must
  // leave it out, which the last check of the test looks for.
  m.scene.graph.remove_node(m.game.audio.tinnitus_loop_handle);
  m.frames(61);
  const auto errors = m.log.messages(Level::Error, "client::audio");
  ASSERT_EQ(errors.size(), 1u);
  // The prefix leaves the last digit open: 260 added sources plus whatever loops still live give a
  // number from 260 to 269.
  EXPECT_TRUE(errors[0].starts_with("audio: sound-source pool reached 26"));
  EXPECT_NE(errors[0].find("Per-bus source counts: Ambient=130, Gameplay=130"), std::string::npos) << errors[0];
  EXPECT_EQ(m.sound(m.game.audio.tinnitus_loop_handle), nullptr) << "not rebuilt over the cap";
}

TEST(AudioBusUpdate, TheSpeakersPanelShowsWhoTalksAndLogsEachChangeOnce) {
  MixGame m;
  torvu::UserInterface& ui = m.ui.user_interface();
  m.game.hud.voice_speakers_panel = build_shade_widget(ui, 0, 0, 100, 100, true);
  m.game.hud.voice_speakers_text = build_text_widget(ui, 0, 0, true);
  // The line break in the name must not reach the panel, where each speaker has one line. The text
  // expected below is AnnEve.
  m.game.remote.remote_players[PlayerId(3)] = remote(3, "Ann\nEve");
  const auto talk = [&](u32 id, bool spatial) {
    auto stream = VoiceStream::open(m.clock.fn()());
    ASSERT_TRUE(stream.has_value());
    stream->spatial = spatial;
    // A speaker counts as active by the time since the last arrival. Both times come from the
    // test's clock, so advancing it by 300 ms with no new arrival ends the talking.
    stream->last_arrival = m.clock.fn()();
    m.game.voice_streams.voice_decoder.speakers.insert_or_assign(PlayerId(id), std::move(*stream));
  };
  talk(3, false);
  // No remote player has id 9, so the panel falls back to "player 9".
  talk(9, false);
  talk(4, true);  // spatial voice is not team voice
  m.frames(2);
  join_test::settle(ui);
  EXPECT_TRUE(join_test::visible(ui, m.game.hud.voice_speakers_panel));
  const std::string text = join_test::text_of(ui, m.game.hud.voice_speakers_text);
  // Either order is accepted, so the test does not depend on how the speakers are stored.
  EXPECT_TRUE(text == "● AnnEve\n● player 9" || text == "● player 9\n● AnnEve") << text;
  const auto hud = [&] { return m.log.messages(Level::Info, "client::ui::hud"); };
  // Two frames ran but only one line was logged: the line follows a change of the speaker list,
  // not the frame.
  ASSERT_EQ(hud().size(), 1u);
  EXPECT_TRUE(hud()[0].starts_with("[voice] HUD: active speakers = [PlayerId("));
  m.clock.advance(std::chrono::milliseconds(300));
  m.frames(3);
  join_test::settle(ui);
  EXPECT_FALSE(join_test::visible(ui, m.game.hud.voice_speakers_panel));
  EXPECT_EQ(hud().size(), 2u);
  EXPECT_EQ(hud()[1], "[voice] HUD: no active speakers");
}

TEST(AudioBusUpdate, ARunningScenarioRecordsWhatTheMixObserved) {
  MixGame m;
  m.game.harness.test_player.emplace();
  m.game.local_senses.local_tinnitus_level = 1.0f;
  m.frames(40, 0.05f);
  m.game.local_senses.local_tinnitus_level = 0.0f;
  // Two frames of 0.05 s are enough for the level to fall below 0.1. The maximum must stay at 1
  // while the last value follows the fall.
  m.frames(2, 0.05f);
  EXPECT_NEAR(m.game.harness.test_player->max_tinnitus_observed, 1.0f, 1e-3f);
  EXPECT_LT(m.game.harness.test_player->last_tinnitus_observed, 0.1f);
  EXPECT_GE(m.game.harness.test_player->max_limiter_reduction_db_observed, 0.0f);
}

TEST(AudioBusUpdate, ANotANumberInARealSnapshotNeverReachesTheMix) {
  MixGame m;
  proto::NetworkPlayer me = remote(1, "Me");
  me.tinnitus_level = NAN;
  proto::NetworkPlayer other = remote(7);
  other.velocity = glm::vec3(NAN, 0, 0);
  // The message goes through the same check as one from the network. A NaN in either the level or
  // the velocity costs the whole player entry, while the message itself is still accepted.
  const CheckedMessage checked =
      check_server_message(proto::ServerMessage{proto::server_messages::GameState{{me, other}, game::Tick(5)}});
  ASSERT_TRUE(checked.message.has_value());
  auto state = std::get<proto::server_messages::GameState>(checked.message->value);
  EXPECT_TRUE(state.players.empty()) << "both entries dropped";
  m.game.handle_game_state(state.players, state.tick, {}, {}, {}, {});
  m.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  // Player 7 was dropped from the snapshot, so the followed id has no entry to read. The mix has
  // to treat that as no tinnitus and no wind.
  m.game.spectating.spectated_player_id = PlayerId(7);
  m.frames(3);
  EXPECT_TRUE(std::isfinite(m.game.audio.tinnitus_accumulator.current));
  EXPECT_EQ(m.game.audio.wind_accumulator.smoothed_speed, 0.0f);
}

}  // namespace
}  // namespace varlen::client::mix_test
