// The frame's sound-effects pass on a real scene: which sounds start, at what gain, what the
// server is told, and when the delayed and scheduled ones come due.
#include <gtest/gtest.h>

#include <chrono>
#include <numbers>

#include <fmt/format.h>

#include "client/audio/audio_gains.hpp"
#include "client/audio/sfx_tables.hpp"
#include "client/audio/sound_class.hpp"
#include "fx/game/fx_game_support.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client {
namespace {

using namespace fx_test;
using proto::PlayerSoundType;

// Puts requests into the game's cue records or sets the player's movement, runs update_sfx, and
// reads back the Sound nodes under the scene's root, the scheduled queue and the messages sent to
// the server. File variants come from shuffle bags, so a test copies the bag before the run and
// draws from the copy to learn which file the pass will take. The copy has to be taken first and
// drawn from in the same order and with the same count. Delays advance with the dt given to run,
// while scheduled sounds carry an instant of the test's clock.
struct Played {
  torvu::SoundBufferResource buffer;
  f32 gain = 0.0f;
  f32 spatial_blend = 0.0f;
  NodeHandle node;
};

// Every test starts with the registry loaded and the player standing on the ground at the origin,
// without a floor collider. Tests that take footsteps add their own.
struct Sfx {
  TickGame t;
  BoxScene s;

  Sfx() {
    t.e.load_registry();
    stand_at_origin(t.game);
    t.game.player.state.is_grounded = true;
  }
  void run(f32 dt = 1.0f / 60.0f) { t.game.update_sfx(s.scene, t.e.engine.resource_manager, dt); }
  torvu::SoundBufferResource file(std::string_view path) const {
    return t.e.engine.resource_manager.request<torvu::sound::SoundBuffer>(std::string(path));
  }
  // Collects only direct children of the root and skips nodes that are not sounds, such as floor
  // boxes. The tests read the result by index, in the order the sounds were started.
  std::vector<Played> sounds() const {
    std::vector<Played> out;
    const torvu::Graph& graph = s.scene.graph;
    for (NodeHandle h : graph.node(graph.root()).base().children())
      if (const auto* sound = graph.try_get_as<torvu::Sound>(h))
        out.push_back({sound->buffer.get().value(), sound->gain.get(), sound->spatial_blend.get(), h});
    return out;
  }
  // A floor box under the player's feet, its top at y = 0, of `material`.
  void floor(game::SurfaceMaterial material) {
    t.game.map_scene.surface_colliders[s.box({0.0f, -0.05f, 0.0f}, {5.0f, 0.05f, 5.0f})] = material;
    s.update();
  }
};

TEST(SoundPass, ANewShotCutsOffTheSameWeaponsLastShotOnly) {
  Sfx f;
  constexpr std::string_view kRifle = "data/sounds/weapons/ak47-1.ogg", kPistol = "data/sounds/weapons/glock-1.ogg";
  f.t.game.fx_sounds.pending_weapon_sound = std::pair{kRifle, WeaponType::Rifle};
  f.run();
  const NodeHandle first = f.sounds().at(0).node;
  f.t.game.fx_sounds.pending_weapon_sound = std::pair{kRifle, WeaponType::Rifle};
  f.run();
  auto live = f.sounds();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NE(live[0].node, first);
  // A local shot plays 0.2 below its table gain, held between 0.02 and 1 so that a quiet weapon
  // stays audible, and then goes through the mix of its class.
  const f32 rifle_gain =
      class_mixed_gain(SoundClass::Gunshot, std::clamp(audio_gain(local_shot_gain_stem(WeaponType::Rifle)) - 0.2f, 0.02f, 1.0f));
  EXPECT_FLOAT_EQ(live[0].gain, rifle_gain);
  EXPECT_EQ(live[0].spatial_blend, 0.0f);
  f.t.game.fx_sounds.pending_weapon_sound = std::pair{kPistol, WeaponType::Pistol};
  f.run();
  live = f.sounds();
  // The pistol leaves the rifle's shot ringing: only a shot of the same weapon cuts the last one
  // off. After this, current_weapon_sound remembers the pistol alone.
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].buffer, f.file(kRifle));
  EXPECT_EQ(live[1].buffer, f.file(kPistol));
  EXPECT_EQ(f.t.game.audio.current_weapon_sound->first, WeaponType::Pistol);
}

// Steps fall on the sign changes of sin(2.25 × bob phase), louder with speed.
TEST(SoundPass, FootstepsFollowTheBobOnTheSurfaceUnderTheFeet) {
  struct Case {
    const char* name;
    f32 speed;
    bool grounded, ragdoll_underfoot;
    std::optional<f32> gain;
    std::vector<PlayerSoundType> sent;
  };
  // A case without a gain expects no sound and no message. Walking at 3 m/s gives a quarter of the
  // running gain and is sent as its own type, FootstepWalk.
  const Case cases[] = {
      {"walking", 3.0f, true, false, 0.01875f, {PlayerSoundType::FootstepWalk}},
      {"running", 6.0f, true, false, 0.075f, {PlayerSoundType::Footstep}},
      {"one metre a second", 1.0f, true, false, std::nullopt, {}},
      {"in the air", 6.0f, false, false, std::nullopt, {}},
      // Bodies and grenades lie in groups the ray leaves out: the floor below still sounds.
      {"a ragdoll underfoot", 6.0f, true, true, 0.075f, {PlayerSoundType::Footstep}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sfx f;
    f.floor(game::SurfaceMaterial::Wood);
    if (c.ragdoll_underfoot) {
      // The body's top is at y = 0.04, above the floor, and it has no entry in surface_colliders.
      // If the ray did not skip its group, the step would hit it and stop the program.
      const NodeHandle body = f.s.box({0.0f, 0.02f, 0.0f}, {0.3f, 0.02f, 0.3f});
      f.s.scene.graph.try_get_as_mut<torvu::Collider>(body)->set_collision_groups(
          torvu::InteractionGroups{torvu::BitMask{2}, torvu::BitMask::all()});
      f.s.update();
    }
    Game& g = f.t.game;
    // The factors 0.6 and 0.8 make a vector of length 1, so the speed is exactly c.speed without
    // lying along one axis.
    g.player.state.velocity = game::WorldVec(glm::vec3(c.speed * 0.6f, 0.0f, c.speed * 0.8f));
    g.player.state.is_grounded = c.grounded;
    // The remembered sign is positive while the phase below gives sin(1.5π) = -1, so this one run
    // contains exactly one sign change.
    g.audio.footstep_bob_sin_positive = true;
    g.arms.viewmodel.bob_phase = 1.5f * std::numbers::pi_v<f32> / 2.25f;  // sin = −1
    (void)f.t.sent();
    ShuffleBag bag = g.sound_schedule.footstep_index;
    f.run();
    // The sign is stored in every case, even when the player is too slow or in the air. Otherwise
    // an old change would sound as a late step on landing or speeding up.
    EXPECT_FALSE(g.audio.footstep_bob_sin_positive);
    EXPECT_EQ(player_sounds(f.t.sent()), c.sent);
    const auto live = f.sounds();
    if (!c.gain) {
      EXPECT_TRUE(live.empty());
      continue;
    }
    ASSERT_EQ(live.size(), 1u);
    EXPECT_FLOAT_EQ(live[0].gain, class_mixed_gain(SoundClass::Footstep, *c.gain));
    const auto files = footstep_files(game::SurfaceMaterial::Wood);
    // The pass draws from six numbers whatever the surface, and a number past the list wraps round
    // once. With four files, for example, a draw of 5 would give index 1.
    usize i = bag.pick(6);
    if (i >= files.size()) i -= files.size();
    EXPECT_EQ(live[0].buffer, f.file(files[i]));
    // The same sign next frame is no step.
    f.run();
    EXPECT_EQ(f.sounds().size(), 1u);
  }
}

TEST(SoundPass, AFootstepOnAColliderWithoutAMaterialStopsTheProgram) {
  Sfx f;
  // The box is left out of surface_colliders on purpose, so the ray finds a collider whose
  // material nobody knows.
  const NodeHandle floor = f.s.box({0.0f, -0.05f, 0.0f}, {5.0f, 0.05f, 5.0f});
  f.s.update();
  f.t.game.player.state.velocity = game::WorldVec(glm::vec3(5.0f, 0.0f, 0.0f));
  f.t.game.audio.footstep_bob_sin_positive = false;
  EXPECT_PANIC(f.run(), "raycast hit collider " + floor.debug() +
                            " that is neither in surface_colliders nor the invisible collider — scene_loader bug");
}

TEST(SoundPass, LandingsScaleWithSpeedAndAreRelayed) {
  // The factor rises in a straight line from 0.25 at 2.5 to 1 at 20 and is held at both ends. At
  // 11.25, halfway, it is 0.25 + 0.75 × 0.5 = 0.625.
  for (const auto& [speed, factor] : {std::pair{2.0f, 0.25f}, {2.5f, 0.25f}, {11.25f, 0.625f}, {20.0f, 1.0f}, {35.0f, 1.0f}}) {
    SCOPED_TRACE(speed);
    Sfx f;
    f.t.game.prediction.elapsed_time = 12.5f;
    f.t.game.tick_sounds.pending_land_sound = speed;
    (void)f.t.sent();
    ShuffleBag bag = f.t.game.sound_schedule.land_index;
    f.run();
    const std::string_view path = land_file(bag.pick(kLandFileCount));
    const auto live = f.sounds();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].buffer, f.file(path));
    EXPECT_FLOAT_EQ(live[0].gain,
                    class_mixed_gain(SoundClass::Movement, audio_gain(sound_stem_of_path(path)) * 0.794328213f * factor));
    EXPECT_EQ(f.t.game.audio.last_land_sound_time, 12.5f);
    EXPECT_EQ(player_sounds(f.t.sent()), std::vector{PlayerSoundType::Land});
  }
}

TEST(SoundPass, ADelayedSoundStartsInTheFrameItsDelayRunsOut) {
  Sfx f;
  // The longer delay is put in first, so the test also shows that the sounds start by their
  // remaining time and not by their place in the list.
  f.t.game.sound_schedule.pending_delayed_2d_sounds.emplace_back(0.3f, "data/sounds/weapons/zoom.ogg",
                                                             SoundClass::Ui);
  f.t.game.sound_schedule.pending_delayed_2d_sounds.emplace_back(0.15f, "data/sounds/player/jump.ogg",
                                                             SoundClass::Movement);
  f.run(0.1f);
  EXPECT_TRUE(f.sounds().empty());
  f.run(0.1f);
  ASSERT_EQ(f.sounds().size(), 1u);
  EXPECT_EQ(f.sounds()[0].buffer, f.file("data/sounds/player/jump.ogg"));
  f.run(0.1f);  // 0.3 s reached
  ASSERT_EQ(f.sounds().size(), 2u);
  EXPECT_EQ(f.sounds()[1].buffer, f.file("data/sounds/weapons/zoom.ogg"));
  EXPECT_TRUE(f.t.game.sound_schedule.pending_delayed_2d_sounds.empty());
}

// Each producer asks in its own cues; the pass counts their delays down from the frame it takes
// them, puts the effects' scheduled sounds after those already waiting (a picked one with its
// variant's file and loudness), and the cues are empty after it.
TEST(SoundPass, TheProducersDelayedAndScheduledSoundsJoinTheSchedule) {
  Sfx f;
  Game& g = f.t.game;
  // Thirty seconds ahead on the test's clock, none of the scheduled sounds comes due during the
  // runs, and the queue can be inspected at rest.
  const AudioInstant later = *f.t.clock.now + std::chrono::seconds(30);
  const auto waiting = [&](std::string_view tag, f32 gain) {
    return ScheduledSound{later, glm::vec3(1.0f), SoundClass::Reload, f.file("data/sounds/weapons/zoom.ogg"),
                          gain, 1.0, true, tag};
  };
  g.sound_schedule.scheduled_audio.schedule(waiting("waiting", 1.0f));
  g.fx_sounds.scheduled.push_back({waiting("whole", 1.0f), std::nullopt});
  // The buffer and the gain of 0.5 are only a start: the pick replaces the file with the drawn
  // crack and multiplies the gain by that file's loudness.
  g.fx_sounds.scheduled.push_back({waiting("picked", 0.5f), FlybyPick{true}});
  g.net_sounds.delayed_2d.emplace_back(0.0f, "data/sounds/player/weapon_pickup.ogg", SoundClass::Reload);
  g.tick_sounds.delayed_2d.emplace_back(0.15f, "data/sounds/player/jump.ogg", SoundClass::Movement);
  g.fx_sounds.delayed_2d.emplace_back(0.3f, "data/sounds/grenades/pinpull.ogg", SoundClass::Reload);
  ShuffleBag crack = g.sound_schedule.crack_rr;
  const std::string crack_file = fmt::format("data/sounds/flyby/crack_{}.ogg", crack.pick(3) + 1);
  // The zero delay is due in the same pass that takes it. The jump's 0.15 s drops to 0.05 in this
  // run and is due in the next.
  f.run(0.1f);
  ASSERT_EQ(f.sounds().size(), 1u);
  EXPECT_EQ(f.sounds()[0].buffer, f.file("data/sounds/player/weapon_pickup.ogg"));
  // A reference, so the size check after the second run sees the live queue and would catch a cue
  // that was taken twice.
  const auto& queue = g.sound_schedule.scheduled_audio.queue;
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[0].tag, "waiting");
  EXPECT_EQ(queue[1].tag, "whole");
  EXPECT_EQ(queue[1].buffer, f.file("data/sounds/weapons/zoom.ogg"));
  EXPECT_EQ(queue[2].tag, "picked");
  EXPECT_EQ(queue[2].buffer, f.file(crack_file));
  EXPECT_FLOAT_EQ(queue[2].gain, 0.5f * audio_gain(sound_stem_of_path(crack_file)));
  // Equal generator states show that the pass drew from the bag exactly as often as the copy did,
  // and not again for the entry without a pick.
  EXPECT_EQ(g.sound_schedule.crack_rr.rng, crack.rng);
  EXPECT_TRUE(g.fx_sounds.scheduled.empty());
  EXPECT_TRUE(g.net_sounds.delayed_2d.empty());
  EXPECT_TRUE(g.tick_sounds.delayed_2d.empty());
  EXPECT_TRUE(g.fx_sounds.delayed_2d.empty());
  f.run(0.1f);  // taken once: the second pass plays the jump alone
  ASSERT_EQ(f.sounds().size(), 2u);
  EXPECT_EQ(f.sounds()[1].buffer, f.file("data/sounds/player/jump.ogg"));
  EXPECT_EQ(queue.size(), 3u);
  f.run(0.1f);
  ASSERT_EQ(f.sounds().size(), 3u);
  EXPECT_EQ(f.sounds()[2].buffer, f.file("data/sounds/grenades/pinpull.ogg"));
  EXPECT_TRUE(g.sound_schedule.pending_delayed_2d_sounds.empty());
}

// The ragdolls' impacts and the casings' drops start in the frame they were met, each bag drawn in
// the order asked: two drops of one family take that bag's next two variants.
TEST(SoundPass, PickedSoundsTakeTheirBagsVariantsInTheOrderAsked) {
  Sfx f;
  Game& g = f.t.game;
  const glm::vec3 at{2.0f, 0.0f, 1.0f};
  g.fx_sounds.picked.push_back({RagdollImpactPick{RagdollImpactPick::Part::Head}, SoundClass::Movement, at, 0.5f});
  g.fx_sounds.picked.push_back({ShellDropPick{WeaponType::SMG}, SoundClass::SurfaceImpact, at, 0.25f});
  g.fx_sounds.picked.push_back({ShellDropPick{WeaponType::Pistol}, SoundClass::SurfaceImpact, at, 0.25f});
  ShuffleBag head = g.sound_schedule.head_impact_rr, small = g.sound_schedule.shell_hit_rr_small;
  // The declarators are evaluated from left to right, so `first` and `second` are the small bag's
  // next two draws. SMG and pistol casings share that bag and must come out in the order asked.
  const usize face = head.pick(3) + 1, first = small.pick(5) + 1, second = small.pick(5) + 1;
  f.run();
  EXPECT_TRUE(g.fx_sounds.picked.empty());
  const auto live = f.sounds();
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[1].buffer, f.file(fmt::format("data/sounds/weapons/shell_small_{}.ogg", first)));
  EXPECT_EQ(live[2].buffer, f.file(fmt::format("data/sounds/weapons/shell_small_{}.ogg", second)));
  EXPECT_EQ(live[0].buffer, f.file(fmt::format("data/sounds/impacts/ragdoll_head{}.ogg", face)));
  EXPECT_GT(live[0].spatial_blend, 0.0f);
  EXPECT_EQ(g.sound_schedule.shell_hit_rr_small.rng, small.rng);
}

TEST(SoundPass, RemoteSoundsUseTheirOwnGainsAndReloadsAreScheduled) {
  Sfx f;
  Game& g = f.t.game;
  const glm::vec3 at{3.0f, 0.0f, 4.0f};
  g.net_sounds.pending_remote_player_sounds.emplace_back(at, PlayerSoundType::Reload,
                                                         game::weapon_index(WeaponType::Shotgun), true);
  // HE has no reload steps, so this request is used up without a sound. The two entries found in
  // the queue are the shotgun's.
  g.net_sounds.pending_remote_player_sounds.emplace_back(at, PlayerSoundType::Reload,
                                                         game::weapon_index(WeaponType::HE), true);
  g.net_sounds.pending_remote_player_sounds.emplace_back(at, PlayerSoundType::Zoom,
                                                         game::weapon_index(WeaponType::Sniper), false);
  g.net_sounds.pending_remote_player_sounds.emplace_back(at, PlayerSoundType::DryFire, u8(200),
                                                         true);  // no such weapon: the knife
  f.run();
  EXPECT_TRUE(g.net_sounds.pending_remote_player_sounds.empty());
  const auto live = f.sounds();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].buffer, f.file("data/sounds/weapons/zoom.ogg"));
  EXPECT_FLOAT_EQ(live[0].gain, class_mixed_gain(SoundClass::Reload, 0.3f));
  EXPECT_EQ(live[0].spatial_blend, 0.0f);
  EXPECT_EQ(live[1].buffer, f.file("data/sounds/weapons/dryfire_rifle.ogg"));
  EXPECT_GT(live[1].spatial_blend, 0.0f);

  const auto& queue = g.sound_schedule.scheduled_audio.queue;
  ASSERT_EQ(queue.size(), 2u);
  const auto steps = reload_sequence(WeaponType::Shotgun);
  ASSERT_EQ(steps.size(), 2u);
  const auto gap = std::chrono::duration<double>(queue[1].play_at - queue[0].play_at).count();
  // The steps are 0.3 s apart. The absolute value keeps the test independent of which of the two
  // comes first in the queue.
  EXPECT_NEAR(std::abs(gap), 0.3, 1e-6);
  for (const ScheduledSound& s : queue) {
    EXPECT_EQ(s.sound_class, SoundClass::Reload);
    EXPECT_EQ(s.position, at);
    EXPECT_TRUE(s.spatial);
    EXPECT_EQ(s.tag, "reload");
  }
}

// The records the pass takes requests from: each producer's cues and its own delayed sounds.
constexpr bool is_cue_record(std::string_view owner) {
  return owner == "net_sounds" || owner == "tick_sounds" || owner == "fx_sounds" || owner == "sound_schedule";
}

// A request of the sound cues set away from nothing, and seen back at nothing.
template <bool Request, class T>
void request_if(T& cue) {
  // Rows that are not requests return here, and the discarded branches are never instantiated, so
  // fields of any type compile. The two typed branches stand before the general ones, which would
  // also match them but supply no sound file to play.
  if constexpr (!Request)
    return;
  else if constexpr (std::is_same_v<T, std::optional<std::pair<std::string_view, WeaponType>>>)
    cue = std::pair{std::string_view("data/sounds/weapons/ak47-1.ogg"), WeaponType::Rifle};
  else if constexpr (std::is_same_v<T, std::vector<std::tuple<f32, std::string_view, SoundClass>>>)
    cue.emplace_back(0.0f, "data/sounds/grenades/throw.ogg", SoundClass::Reload);
  else if constexpr (requires { cue.emplace_back(); })
    cue.emplace_back();
  else if constexpr (requires { cue.emplace(); })
    cue.emplace();
  else
    cue = true;
}

template <bool Request, class T>
void expect_taken_if(const T& cue, std::string_view name) {
  // Mirrors request_if: containers must be empty, optionals without a value, and anything else
  // false. Rows that are not requests are ignored here as well.
  if constexpr (!Request)
    return;
  else if constexpr (requires { cue.empty(); })
    EXPECT_TRUE(cue.empty()) << name;
  else if constexpr (requires { cue.has_value(); })
    EXPECT_FALSE(cue.has_value()) << name;
  else
    EXPECT_FALSE(cue) << name;
}

// Over the rows the sound cues own: a request added to the record that the pass never takes is
// caught without a line of its own.
TEST(SoundPass, EveryRequestOfTheCuesIsTakenByOnePass) {
  Sfx f;
  Game& g = f.t.game;
// The include expands this macro once for each field of the game. The owner and name are tested at
// compile time, so only `pending_` fields of the four cue records are set.
#define VARLEN_GAME_FIELD(number, owner, name, ...)                                                        \
  request_if<is_cue_record(#owner) && std::string_view(#name).starts_with("pending_")>( \
      g.VARLEN_GAME_PATH(owner, name));
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  f.run();
// The same list is walked again after the run with the same condition, so each request set above
// is checked, with its field name in the failure text.
#define VARLEN_GAME_FIELD(number, owner, name, ...)           \
  expect_taken_if<is_cue_record(#owner) && \
                  std::string_view(#name).starts_with("pending_")>(g.VARLEN_GAME_PATH(owner, name), #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  // Empty cues alone could also mean that the requests were thrown away. At least one sound must
  // have started.
  EXPECT_FALSE(f.sounds().empty());
}

}  // namespace
}  // namespace varlen::client
