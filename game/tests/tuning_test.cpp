/*
 * Checks the table of tunables and the ways to change and read it: server_apply, client_apply, the
 * replicated snapshot and the console listing. All of them work on one set of current values
 * shared by the whole process, which is why the fixture resets it around each test. On the server
 * a change is looked up by name, passed through the developer gate and then clamped to the range
 * of its entry.
 */
#include "game/tuning.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace varlen::game {
namespace tuning_test {

// Resetting before a test guards against values left by other code, and resetting after it keeps
// changes from leaking into later tests.
class Tuning : public ::testing::Test {
 protected:
  void SetUp() override { reset_tunables_to_defaults(); }
  void TearDown() override { reset_tunables_to_defaults(); }
};

TEST_F(Tuning, TableOrderDefaultsAndFlags) {
  ASSERT_EQ(tunables().size(), kTunableCount);
  EXPECT_EQ(tunables()[0].name, "snd_occlusion_lpf_base");
  EXPECT_EQ(tunable(TunableId::sv_developer).name, "sv_developer");
  EXPECT_EQ(tunable(TunableId::grenade_rest_threshold).name, "grenade_rest_threshold");
  EXPECT_EQ(tuned(TunableId::movement_jump_force), 5.67f);
  EXPECT_EQ(tuned(TunableId::weapon_shotgun_pellet_count), 100.0f);
  EXPECT_FALSE(tunable(TunableId::sv_developer).dev_gated());
  // The enum value is the table index, so the order of the two must match. A default outside its
  // own range could not be set again by hand, because applying it would clamp it.
  for (usize i = 0; i < kTunableCount; ++i) {
    const Tunable& t = tunables()[i];
    EXPECT_EQ(t.name, tunable(static_cast<TunableId>(i)).name);
    EXPECT_GE(t.default_value, t.min) << t.name;
    EXPECT_LE(t.default_value, t.max) << t.name;
    EXPECT_FALSE(t.description.empty()) << t.name;
  }
}

TEST_F(Tuning, ServerApplyClampsAndGates) {
  // A gated change is refused before clamping and leaves the old value in place.
  EXPECT_EQ(server_apply("movement_jump_force", 50.0f).error(), TuneError::DevGated);
  EXPECT_EQ(tuned(TunableId::movement_jump_force), 5.67f);
  // sv_developer is not gated itself, or it could never be switched on. 7 is clamped to 1, which
  // opens the gate for the lines that follow.
  EXPECT_EQ(*server_apply("sv_developer", 7.0f), 1.0f);
  EXPECT_EQ(*server_apply("movement_jump_force", 50.0f), 20.0f);
  EXPECT_EQ(tuned(TunableId::movement_jump_force), 20.0f);
  EXPECT_EQ(*server_apply("movement_jump_force", NAN), 0.0f);  // NaN is stored as min
  EXPECT_EQ(*server_apply("weapon_shotgun_pellet_count", -3.0f), 1.0f);
  EXPECT_EQ(server_apply("Movement_Jump_Force", 1.0f).error(), TuneError::UnknownTunable);
  EXPECT_EQ(server_apply("movement_jump_force ", 1.0f).error(), TuneError::UnknownTunable);
  // The gate looks at the current value of sv_developer.
  EXPECT_EQ(*server_apply("sv_developer", 0.4f), 0.4f);
  // 0.4 is stored as it is, without rounding, yet it does not count as developer mode.
  EXPECT_EQ(server_apply("grenade_throw_speed", 1.0f).error(), TuneError::DevGated);
}

TEST_F(Tuning, ClientApplyAndTheSnapshot) {
  // An unknown name is ignored without an error. The next change is clamped to 100 although
  // sv_developer is still at its default.
  client_apply("no_such_thing", 3.0f);
  client_apply("movement_air_accel", 1000.0f);
  EXPECT_EQ(tuned(TunableId::movement_air_accel), 100.0f);
  client_apply("weapon_shotgun_pellet_count", 12.0f);
  const auto snapshot = replicated_snapshot();
  // The snapshot leaves out six entries, and no name starting with snd_ may appear in it. It
  // carries current values, so the pellet count below is 12 and not the default 100.
  EXPECT_EQ(snapshot.size(), kTunableCount - 6);
  for (const auto& [name, value] : snapshot) EXPECT_FALSE(name.starts_with("snd_")) << name;
  EXPECT_EQ(snapshot.front().first, "movement_air_accel");
  auto pellets = std::find_if(snapshot.begin(), snapshot.end(),
                              [](const auto& e) { return e.first == "weapon_shotgun_pellet_count"; });
  ASSERT_NE(pellets, snapshot.end());
  EXPECT_EQ(pellets->second, 12.0f);
  EXPECT_EQ(snapshot.back().first, "grenade_rest_threshold");
}

TEST_F(Tuning, ConsoleListing) {
  const auto misc = tunable_listing("misc");
  ASSERT_EQ(misc.size(), 1u);
  EXPECT_EQ(misc[0], "  sv_developer = 0  [misc]");
  EXPECT_EQ(tunable_listing().size(), kTunableCount);
  EXPECT_EQ(tunable_listing("audio").front(), "  snd_occlusion_lpf_base = 2200  [audio]");
  EXPECT_TRUE(tunable_listing("nothing").empty());
}

}  // namespace tuning_test
}  // namespace varlen::game
