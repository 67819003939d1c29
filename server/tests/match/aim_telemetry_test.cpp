/*
 * Checks the aim statistics kept for each player: exposures, reaction times, sprays, movement
 * keys, flicks and the circumstances of kills. The fixture sets up a recorded live round with
 * known positions, and the tests set the tick by hand and call the recorder's hooks directly or
 * kill through the combat code. Samples, shots, hits and inputs first move working state, and the
 * sums are read from the player's accumulator. Input statistics reach those sums only when the
 * round ends, so such tests end the round before looking.
 */
#include "server/match/aim_telemetry.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace proto = game::protocol;

constexpr f32 kAimDeg = 3.14159265f / 180.0f;
const KillType kAimRifle{KillType::Weapon{game::weapon_index(game::WeaponType::Rifle), false}};

// A live, recorded round: Red 1 and 2 against Blue 3 and 4, all standing on an open floor; the
// observer 1 at the origin looks along +z.
struct Sights {
  // Enemy 3 stands straight ahead at 10 m, while enemy 4 is 90° to the side and thus out of view,
  // so just one enemy counts unless a test moves them. Tick 4000 falls on the sampling step of
  // four ticks.
  Sights() : match(fake, MatchSettings{}) {
    fake.add(1, Team::Red);
    fake.add(2, Team::Red);
    fake.add(3, Team::Blue);
    fake.add(4, Team::Blue);
    place(2, {-30.0f, 0.0f, 0.0f});
    place(3, {0.0f, 0.0f, 10.0f});
    place(4, {100.0f, 0.0f, 0.0f});
    match.record().phase = RoundState::Playing;
    match.recorder.stats_maybe_open_match();
    fake.tick = 4000;
  }
  // The position is held in the player record and in the server player's state. Both are set so
  // that code reading either one sees the same place.
  void place(u32 id, glm::vec3 feet) {
    fake.rec(id).position = feet;
    fake.sp(id).state.position = game::WorldPos(feet);
  }
  // Feet `metres` away from the observer's feet, `deg` to the right of its view.
  void place_at_angle(u32 id, f32 deg, f32 metres) {
    // Yaw 0 looks along +z, so the sine goes to x and the cosine to z: 10° at 10 m is about (1.74,
    // 0, 9.85).
    place(id, {std::sin(deg * kAimDeg) * metres, 0.0f, std::cos(deg * kAimDeg) * metres});
  }
  void sample_at(u64 tick) {
    fake.tick = tick;
    match.recorder.stats_aim_tick();
  }
  // Goes through the real damage path, so the recorder sees a chest hit as well as the death. The
  // 500 damage kills in one hit.
  void kill(u32 killer, u32 victim) {
    match.combat.apply_player_damage_and_check_kill(PlayerId(killer), PlayerId(victim), Hitbox::Chest, kAimRifle,
                                                    glm::vec3(0.0f, 0.0f, 1.0f), 500.0f, 0.0f, false);
  }
  // Dereferences without a check, so the player must already have an accumulator in the open
  // record.
  AimAccum& aim(u32 id) { return match.recorder.stats_match_accum_of(PlayerId(id))->aim; }
  FakeServices fake;
  Match match;
};

TEST(AimTelemetry, SprayWindowsFollowTheFireRates) {
  using game::WeaponType;
  // At 192 ticks a second the Rifle's 29 ticks are about 0.15 s and the Sniper's 421 about 2.2 s.
  // A longer pause than this starts a new spray.
  const std::pair<WeaponType, u64> table[] = {{WeaponType::Knife, 144}, {WeaponType::Pistol, 44},
                                             {WeaponType::BigPistol, 116}, {WeaponType::SMG, 21},
                                             {WeaponType::Shotgun, 253}, {WeaponType::Rifle, 29},
                                             {WeaponType::Sniper, 421}};
  for (auto [type, ticks] : table) EXPECT_EQ(aim_telemetry::spray_window_ticks(type), ticks) << game::weapon_type_name(type);
}

TEST(AimTelemetry, AnEnemyInViewForLongIsOneExposure) {
  Sights r;
  r.place_at_angle(3, 10.0f, 10.0f);
  // Ticks 4000 to 4396 in steps of four make 100 samples. Each adds to the crosshair sums, but the
  // exposure and its pre-aim angle are taken once, when the enemy first appears.
  for (u64 t = 4000; t < 4400; t += 4) r.sample_at(t);
  r.sample_at(4401);  // not a sample tick
  EXPECT_EQ(r.aim(1).preaim_samples, 1u);
  EXPECT_NEAR(r.aim(1).preaim_deg_sum, 10.0, 0.2);
  EXPECT_EQ(r.aim(3).exposures, 1u);
  EXPECT_EQ(r.aim(1).crosshair_samples, 100u);
  EXPECT_NEAR(r.aim(1).crosshair_deg_sum / 100.0, 10.0, 0.2);
  // Blue 3 looks away from Red 1 (yaw 0, along +z): no exposure the other way.
  EXPECT_EQ(r.aim(3).preaim_samples, 0u);
  EXPECT_EQ(r.aim(1).exposures, 0u);
}

TEST(AimTelemetry, ComingBackWithinThreeSecondsIsAQuickRepeek) {
  // Both gaps count from tick 4004, the first sample without the enemy in view. 576 ticks are
  // exactly 3 s and still quick; 580 is one sample step later and is not.
  for (auto [gap, repeek] : {std::pair<u64, bool>{576, true}, {580, false}}) {
    SCOPED_TRACE(gap);
    Sights r;
    r.sample_at(4000);
    r.place(3, {0.0f, 0.0f, -10.0f});  // behind the observer
    for (u64 t = 4004; t < 4004 + gap; t += 4) r.sample_at(t);
    r.place(3, {0.0f, 0.0f, 10.0f});
    r.sample_at(4004 + gap);
    EXPECT_EQ(r.aim(3).exposures, 2u);
    EXPECT_EQ(r.aim(3).quick_repeeks, repeek ? 1u : 0u);
    // Each return to view is a new exposure with its own pre-aim sample, quick or not.
    EXPECT_EQ(r.aim(1).preaim_samples, 2u);
  }
}

TEST(AimTelemetry, EnemiesBehindAWallCountAsOccludedAndWallAim) {
  Sights r;
  // The fake world answers every ray with a hit after 2 m, well short of both enemies, so neither
  // is visible.
  r.fake.ray = [](glm::vec3, glm::vec3, f32) { return std::optional<f32>(2.0f); };
  r.place_at_angle(3, 2.0f, 10.0f);   // within about 5° of the view
  r.place_at_angle(4, 30.0f, 12.0f);  // inside the cone, further off
  r.sample_at(4000);
  EXPECT_EQ(r.aim(1).occluded_ticks, 2u);
  // Both hidden enemies lie in the view cone, but only the one 2° off the view is close enough to
  // count as aimed at through the wall.
  EXPECT_EQ(r.aim(1).wallaim_ticks, 1u);
  EXPECT_EQ(r.aim(1).crosshair_samples, 0u);
  EXPECT_EQ(r.aim(3).exposures, 0u);
  // A hit just short of the target is no wall.
  r.fake.ray = [](glm::vec3, glm::vec3, f32 max) { return std::optional<f32>(max - 0.2f); };
  r.sample_at(4004);
  // The ray now stops 0.2 m before its end, so enemy 3 is seen: the occluded count stays and an
  // exposure begins.
  EXPECT_EQ(r.aim(1).occluded_ticks, 2u);
  EXPECT_EQ(r.aim(3).exposures, 1u);
}

TEST(AimTelemetry, TimeToDamageAndTimeToKillLimits) {
  struct Case {
    u64 hit_after, kill_after;
    u32 ttd, ttk;
  };
  // Time to damage runs from the exposure to the first hit and counts up to 384 ticks, 2 s; time
  // to kill runs from that hit to the death and counts up to 576 ticks, 3 s. One tick more drops
  // the sample, and either one can be dropped without the other.
  for (const Case& c : {Case{384, 100, 1, 1}, Case{385, 576, 0, 1}, Case{100, 577, 1, 0}}) {
    SCOPED_TRACE(c.hit_after);
    Sights r;
    r.place_at_angle(3, 8.0f, 10.0f);
    r.sample_at(4000);
    r.fake.tick = 4000 + c.hit_after;
    // Tells the recorder of a hit without doing damage, so the enemy is alive for the kill below.
    r.match.recorder.stats_aim_on_weapon_hit(PlayerId(1), PlayerId(3), Hitbox::Head);
    r.fake.tick += c.kill_after;
    r.kill(1, 3);
    const AimAccum& a = r.aim(1);
    EXPECT_EQ(a.ttd_samples, c.ttd);
    EXPECT_EQ(a.ttd_offangle_samples, c.ttd);  // the exposure began 8° off the view
    if (c.ttd) {
      // Ticks become milliseconds at 192 a second: 384 ticks give 2000 ms.
      EXPECT_NEAR(a.ttd_ms_sum, static_cast<f64>(c.hit_after) / 192.0 * 1000.0, 1e-9);
    }
    EXPECT_EQ(a.ttk_samples, c.ttk);
    if (c.ttk) {
      EXPECT_NEAR(a.ttk_ms_sum, static_cast<f64>(c.kill_after) / 192.0 * 1000.0, 1e-9);
    }
    EXPECT_EQ(a.hits_head, 1u);
    EXPECT_EQ(a.hits_body, 1u);  // the killing hit
  }
}

TEST(AimTelemetry, SpraysSetShotsAndFastStops) {
  Sights r;
  const u8 rifle = game::weapon_index(game::WeaponType::Rifle);
  const auto shoot = [&](u64 tick) {
    r.fake.tick = tick;
    EXPECT_FALSE(r.match.recorder.stats_aim_on_shot(PlayerId(1), rifle, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f));
  };
  const auto hit = [&] { r.match.recorder.stats_aim_on_weapon_hit(PlayerId(1), PlayerId(3), Hitbox::LeftLeg); };
  // The shots are 20 ticks apart, inside the Rifle's 29, so they form one run. Its first three
  // shots are not spray yet; the fourth, at 5060, is the first to count.
  for (u64 t : {5000, 5020, 5040}) shoot(t), hit();
  EXPECT_EQ(r.aim(1).shots_spray, 0u);
  shoot(5060);
  hit();
  EXPECT_EQ(r.aim(1).shots_spray, 1u);
  EXPECT_EQ(r.aim(1).hits_spray, 1u);
  shoot(5090);  // 30 ticks: a new spray
  hit();
  EXPECT_EQ(r.aim(1).shots_spray, 1u);
  EXPECT_EQ(r.aim(1).hits_spray, 1u);
  EXPECT_EQ(r.aim(1).hits_limb, 5u);
  EXPECT_EQ(r.aim(1).shots_set, 5u);  // standing still throughout
  EXPECT_EQ(r.aim(1).fast_stop_shots, 0u);

  // The player moves at speed 5 and shoots 20 ticks, about 0.1 s, later. At a standstill the shot
  // is both set and a fast stop; at speed 2 it is neither.
  for (auto [speed_now, set, fast] : {std::tuple{0.0f, 1u, 1u}, {2.0f, 0u, 0u}}) {
    SCOPED_TRACE(speed_now);
    Sights m;
    m.fake.sp(1).state.velocity = game::WorldVec(0.0f, 0.0f, 5.0f);
    m.sample_at(6000);
    m.fake.sp(1).state.velocity = game::WorldVec(speed_now, 0.0f, 0.0f);
    m.fake.tick = 6020;
    m.match.recorder.stats_aim_on_shot(PlayerId(1), rifle, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f);
    EXPECT_EQ(m.aim(1).shots_set, set);
    EXPECT_EQ(m.aim(1).fast_stop_shots, fast);
    EXPECT_FLOAT_EQ(m.aim(1).peak_speed, 5.0f);
  }
}

TEST(AimTelemetry, SilentAimOnTheShotHookBansOnTheSecondShotOnly) {
  Sights r;
  // A shot direction 1.5° away from the view of yaw 0 and pitch 0 that is passed with it.
  const glm::vec3 off(std::sin(1.5f * kAimDeg), 0.0f, std::cos(1.5f * kAimDeg));
  const u8 pistol = game::weapon_index(game::WeaponType::Pistol);
  EXPECT_FALSE(r.match.recorder.stats_aim_on_shot(PlayerId(1), pistol, off, 0.0f, 0.0f));
  // A frame with a non-finite view cannot be compared and is no offence.
  EXPECT_FALSE(r.match.recorder.stats_aim_on_shot(PlayerId(1), pistol, off, std::nanf(""), 0.0f));
  EXPECT_FALSE(r.match.recorder.stats_aim_on_shot(PlayerId(1), pistol, {NAN, 0.0f, 1.0f}, 0.0f, 0.0f));
  // The two frames that could not be compared neither add to the count nor reset it, so the next
  // deviating shot is the second one and brings the ban.
  EXPECT_EQ(r.aim(1).silent_aim_shots, 1u);
  EXPECT_TRUE(r.match.recorder.stats_aim_on_shot(PlayerId(1), pistol, off, 0.0f, 0.0f));
  ASSERT_EQ(r.fake.bans.size(), 1u);
  EXPECT_EQ(r.fake.bans[0].reason, proto::BanAnnounceReason::CheatAimbot);
  EXPECT_EQ(r.fake.disconnected, std::vector<PlayerId>{PlayerId(1)});
}

TEST(AimTelemetry, StrafeFlipsBunnyHopsAndRepeatedYaw) {
  struct Keys {
    bool l, r;
  };
  struct Case {
    const char* name;
    std::vector<Keys> frames;
    u32 flips, perfect;
  };
  // A change of direction is a flip even with a frame between the keys, but it is perfect only if
  // one key replaces the other on the very next frame. A frame with neither key or with both
  // spoils that.
  const Case strafes[] = {{"left, right", {{true, false}, {false, true}}, 1, 1},
                          {"left, neither, right", {{true, false}, {false, false}, {false, true}}, 1, 0},
                          {"left, both, right", {{true, false}, {true, true}, {false, true}}, 1, 0},
                          {"left, left", {{true, false}, {true, false}}, 0, 0}};
  for (const Case& c : strafes) {
    SCOPED_TRACE(c.name);
    Sights r;
    for (Keys k : c.frames) r.match.recorder.stats_aim_on_input(PlayerId(1), k.l, k.r, false, 0.0f, true);
    // Ending the round moves the input counts from the working state into the accumulator; read
    // earlier, they would still be zero.
    r.match.recorder.stats_on_round_end(Team::Red);
    EXPECT_EQ(r.aim(1).strafe_flips, c.flips);
    EXPECT_EQ(r.aim(1).perfect_strafe_flips, c.perfect);
  }

  // Airborne, then landing on frame 1; the jump key goes down on frame 1 + `after`.
  for (auto [after, perfect] : {std::pair{0, 1u}, {1, 1u}, {2, 0u}}) {
    SCOPED_TRACE(after);
    Sights r;
    auto& rec = r.match.recorder;
    rec.stats_aim_on_input(PlayerId(1), false, false, false, 0.0f, false);
    for (int f = 0; f <= after; ++f) rec.stats_aim_on_input(PlayerId(1), false, false, f == after, 0.0f, true);
    // Held through a hop and the next landing: it does not count again.
    rec.stats_aim_on_input(PlayerId(1), false, false, true, 0.0f, false);
    // Counting needs the key to go down anew. It has been held since the first hop, so this
    // landing adds nothing.
    rec.stats_aim_on_input(PlayerId(1), false, false, true, 0.0f, true);
    rec.stats_on_round_end(Team::Red);
    EXPECT_EQ(r.aim(1).bhop_jumps, 1u);
    EXPECT_EQ(r.aim(1).perfect_bhop_jumps, perfect);
  }

  Sights r;
  // Ten frames make nine yaw steps, and eight of them repeat the step before. Multiples of 0.25
  // are exact in floating point, so the steps are truly equal.
  for (int i = 0; i < 10; ++i)
    r.match.recorder.stats_aim_on_input(PlayerId(1), false, false, false, 0.25f * static_cast<f32>(i), true);
  EXPECT_EQ(r.aim(1).yaw_move_frames, 0u) << "reaches the sums only at the round end";
  r.match.recorder.stats_on_round_end(Team::Red);
  EXPECT_EQ(r.aim(1).yaw_move_frames, 9u);
  EXPECT_EQ(r.aim(1).yaw_repeat_frames, 8u);
  EXPECT_TRUE(r.match.recorder.input_watch.empty());
}

TEST(AimTelemetry, KeysPressedBeforeTheRecordOrInTheBuyPhaseNeverCount) {
  Sights r;
  // Undoes what the fixture opened, so the first key press falls before the record starts.
  r.match.recorder.match_open = false;
  r.match.record().phase = RoundState::Warmup;
  r.match.recorder.stats_aim_on_input(PlayerId(1), true, false, false, 0.0f, true);
  r.match.record().phase = RoundState::Playing;
  r.match.recorder.stats_maybe_open_match();
  r.match.record().phase = RoundState::BuyPhase;
  r.match.recorder.stats_aim_on_input(PlayerId(1), false, true, true, 0.0f, true);
  r.match.record().phase = RoundState::Playing;
  // If the left key from Warmup were remembered, the right key held here would look like a strafe
  // flip; the jump pressed in the buy phase must not carry over either.
  r.match.recorder.stats_aim_on_input(PlayerId(1), false, true, false, 0.0f, true);
  r.match.recorder.stats_on_round_end(Team::Red);
  EXPECT_EQ(r.aim(1).strafe_flips, 0u);
  EXPECT_EQ(r.aim(1).bhop_jumps, 0u);
}

TEST(AimTelemetry, FlicksBeforeAKill) {
  struct Case {
    u64 span;
    f32 yaw_deg;
    u32 samples, big;
  };
  // A flick compares the yaw at the kill with an older sample. One 20 ticks back is old enough and
  // one 16 ticks back is not, so the third case yields no sample. A turn of 45° counts as big and
  // 30° does not.
  for (const Case& c : {Case{20, 45.0f, 1, 1}, Case{20, 30.0f, 1, 0}, Case{16, 45.0f, 0, 0}}) {
    SCOPED_TRACE(c.span);
    Sights r;
    r.place(3, {0.0f, 0.0f, -10.0f});  // out of view: only the history matters
    r.sample_at(8000);
    r.fake.sp(1).state.yaw = c.yaw_deg * kAimDeg;
    r.sample_at(8000 + c.span);
    r.kill(1, 3);
    EXPECT_EQ(r.aim(1).flick_samples, c.samples);
    EXPECT_EQ(r.aim(1).big_flick_kills, c.big);
    if (c.samples) {
      EXPECT_NEAR(r.aim(1).flick_deg_sum, c.yaw_deg, 0.01);
    }
  }
  // The yaw difference takes the short way round.
  Sights r;
  r.place(3, {0.0f, 0.0f, -10.0f});
  // From 179° to -179° is a turn of 2°; plain subtraction would give 358°.
  r.fake.sp(1).state.yaw = 179.0f * kAimDeg;
  r.sample_at(8000);
  r.fake.sp(1).state.yaw = -179.0f * kAimDeg;
  r.sample_at(8020);
  r.kill(1, 3);
  EXPECT_NEAR(r.aim(1).flick_deg_sum, 2.0, 0.01);

  // A client may send any finite yaw; bringing a huge difference into range must not spin.
  Sights big;
  big.place(3, {0.0f, 0.0f, -10.0f});
  big.sample_at(8000);
  // Neighbouring floats at this size lie far more than a full turn apart, so taking off one turn
  // at a time would not change the value and such a loop would not end.
  big.fake.sp(1).state.yaw = 1e20f;
  big.sample_at(8020);
  big.kill(1, 3);
  EXPECT_EQ(big.aim(1).flick_samples, 1u);
  EXPECT_LE(big.aim(1).flick_deg_sum, 180.0);
}

TEST(AimTelemetry, KillsThroughSmokeWhileBlindAndAlone) {
  // The line of fire runs along +z at about eye height. A cloud centred 4 m to its side still
  // covers it, while one centred 0.2 m in front of the shooter is not counted.
  for (auto [centre, through] : {std::pair{glm::vec3(4.0f, 1.7f, 5.0f), 1u}, {glm::vec3(0.0f, 1.7f, 0.2f), 0u}}) {
    SCOPED_TRACE(centre.z);
    Sights r;
    r.match.ordnance.smokes.push_back({centre, r.fake.tick + 10});
    r.match.ordnance.smokes.push_back({glm::vec3(0.0f, 1.7f, 5.0f), r.fake.tick - 1});  // gone already
    r.kill(1, 3);
    EXPECT_EQ(r.aim(1).kills_through_smoke, through);
  }

  Sights r;
  r.place(2, {3.0f, 0.0f, 0.0f});
  // The middle number decides whether a player counts as blind: 0.5 here and 0.3 further down do,
  // 0.2 does not.
  r.match.combat.flash_states[PlayerId(1)] = {PlayerId(4), 0.5f, 1.0f};
  r.match.combat.flash_states[PlayerId(3)] = {PlayerId(2), 0.2f, 1.0f};  // too faint to count
  r.kill(1, 3);
  EXPECT_EQ(r.aim(1).kills_while_blind, 1u);
  EXPECT_EQ(r.aim(3).deaths_while_blind, 0u);
  EXPECT_EQ(r.aim(1).kill_isolation_kills, 1u);
  // Isolation is the distance to the living teammate, Red 2, placed 3 m away.
  EXPECT_NEAR(r.aim(1).kill_isolation_sum, 3.0, 1e-5);
  // Blue 4 kills Red 2 while Red 1 is still alive 3 m away; then Red 1 has no teammate left.
  r.match.combat.flash_states[PlayerId(2)] = {PlayerId(4), 0.3f, 0.5f};
  r.kill(4, 2);
  EXPECT_EQ(r.aim(2).deaths_while_blind, 1u);
  EXPECT_EQ(r.aim(4).kill_isolation_kills, 0u) << "Blue 3 is dead";
  // With no living teammate there is no distance to measure, so the kill leaves the isolation
  // count at 1.
  r.kill(1, 4);
  EXPECT_EQ(r.aim(1).kill_isolation_kills, 1u);
}

TEST(AimTelemetry, WithoutARecordOnlyTheWorkingStateMoves) {
  Sights r;
  r.match.recorder.match_open = false;
  r.match.recorder.accums.clear();
  r.match.record().phase = RoundState::Warmup;
  // No accumulator exists at this point, so the hook has to cope with finding none.
  r.match.recorder.stats_note_utility_thrown(PlayerId(1), game::WeaponType::Smoke);
  const u8 rifle = game::weapon_index(game::WeaponType::Rifle);
  for (u64 t : {100, 110, 120, 130})
    r.fake.tick = t, r.match.recorder.stats_aim_on_shot(PlayerId(1), rifle, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f);
  // Shots ten ticks apart go on extending the run without a record, since the working state does
  // not depend on the accumulators.
  EXPECT_EQ(r.match.recorder.spray_runs.at(PlayerId(1)).run_length, 4u);
  // Tick 200 is a multiple of four, so the sample is skipped for want of a recorded live round and
  // not because of the tick.
  r.sample_at(200);
  EXPECT_TRUE(r.match.recorder.engagements.empty()) << "no sampling outside a recorded live round";
  r.match.recorder.stats_on_round_end(Team::Red);
  // Ending the round clears the working state even when nothing is recorded, so no run reaches
  // into the next round.
  EXPECT_TRUE(r.match.recorder.spray_runs.empty());
}

}  // namespace
}  // namespace varlen::server::match
