// Whom a spectator watches: the director's choice, cycling by hand, the free-camera toggle, and
// the tick's free camera and automatic director.
#include <cmath>

#include <glm/geometric.hpp>

#include "client/app/game_tick_stages.hpp"
#include "client/tick/game/spectator_director.hpp"
#include "tick_support.hpp"

namespace varlen::client::tick_test {
namespace spectator_director_test {

using game::Team;

void add(Game& g, const proto::NetworkPlayer& p) { g.remote.remote_players[p.id] = p; }

// The mode the server's news asks for is taken once, the followed player forgotten with it; no
// news leaves the watching as it is.
TEST(SpectatorNews, TheAskedModeIsTakenOnceAndForgetsTheFollowedPlayer) {
  struct Case {
    const char* name;
    std::optional<SpectatorMode> asked;
    SpectatorMode mode;
    bool still_followed;
  };
  const Case cases[] = {
      {"no news", std::nullopt, SpectatorMode::FollowPlayer, true},
      {"a death", SpectatorMode::DeathCam, SpectatorMode::DeathCam, false},
      {"a new life", SpectatorMode::None, SpectatorMode::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spectating spectating;
    spectating.spectator_mode = SpectatorMode::FollowPlayer;
    spectating.spectated_player_id = PlayerId{4};
    ServerCorrection correction;
    correction.pending_spectator_mode = c.asked;
    take_spectator_news(spectating, correction);
    EXPECT_EQ(spectating.spectator_mode, c.mode);
    EXPECT_EQ(spectating.spectated_player_id.has_value(), c.still_followed);
    EXPECT_FALSE(correction.pending_spectator_mode);
    spectating.spectator_mode = SpectatorMode::FreeRoam;
    take_spectator_news(spectating, correction);
    EXPECT_EQ(spectating.spectator_mode, SpectatorMode::FreeRoam) << "taken once";
  }
}

TEST(Director, PicksTheCandidateNearestAnEnemyWithTiesToTheLowerId) {
  TickGame t(false);
  Game& g = t.game;  // on Red
  add(g, remote_player(7, Team::Red, {0, 0, 0}));
  add(g, remote_player(3, Team::Red, {10, 0, 0}));
  add(g, remote_player(5, Team::Red, {20, 0, 0}));
  add(g, remote_player(9, Team::Red, {1, 0, 0}, false));       // dead
  add(g, remote_player(11, Team::Red, {1, 0, 0}, true, 0.0f));  // no health left
  // No enemy alive: every candidate scores alike, the lowest id wins.
  EXPECT_EQ(director_candidates(g.spectating, spectator_reads(g)),
            (std::vector<PlayerId>{PlayerId{3}, PlayerId{5}, PlayerId{7}}));
  EXPECT_EQ(g.director_pick_target(false), PlayerId{3});

  add(g, remote_player(20, Team::Blue, {19, 0, 0}));
  EXPECT_EQ(g.director_pick_target(false), PlayerId{5});
  // Excluding the current target leaves the others.
  EXPECT_EQ(g.director_pick_target(true, PlayerId{5}), PlayerId{3});
  // Two at the same distance from an enemy: the lower id.
  add(g, remote_player(21, Team::Blue, {5, 0, 0}));
  g.remote.remote_players.erase(PlayerId{20});
  EXPECT_EQ(g.director_pick_target(false), PlayerId{3});  // 3 and 7 are both 5 m away

  // An observer may watch everyone alive, enemies included; a dead enemy does not count.
  g.spectating.observer = true;
  EXPECT_EQ(director_candidates(g.spectating, spectator_reads(g)).size(), 4u);
  g.spectating.observer = false;

  // The only candidate, excluded, is still the answer; no candidate gives none.
  g.remote.remote_players.clear();
  add(g, remote_player(4, Team::Red, {0, 0, 0}));
  EXPECT_EQ(g.director_pick_target(true, PlayerId{4}), PlayerId{4});
  g.remote.remote_players.clear();
  add(g, remote_player(6, Team::Blue, {0, 0, 0}));
  EXPECT_EQ(g.director_pick_target(false), std::nullopt);
}

TEST(Director, CyclingWrapsBothWaysAndFallsBackWithoutCandidates) {
  TickGame t(false);
  Game& g = t.game;
  for (const u32 id : {2u, 4u, 6u}) add(g, remote_player(id, Team::Red, {0, 0, 0}));
  g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  g.spectating.spectated_player_id = PlayerId{6};
  cycle_spectated_player(g.spectating, spectator_reads(g), true);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{2});
  cycle_spectated_player(g.spectating, spectator_reads(g), false);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{6});
  cycle_spectated_player(g.spectating, spectator_reads(g), false);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{4});
  g.spectating.spectated_player_id = PlayerId{99};  // gone: the first candidate
  cycle_spectated_player(g.spectating, spectator_reads(g), false);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{2});
  EXPECT_TRUE(t.log.contains("Now spectating: P2"));
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FollowPlayer);

  struct Case {
    game::GameMode mode;
    bool observer;
    SpectatorMode expected;
  };
  for (const Case c : {Case{game::GameMode::Comp, false, SpectatorMode::DeathCam},
                       Case{game::GameMode::Casual, false, SpectatorMode::FreeRoam},
                       Case{game::GameMode::Comp, true, SpectatorMode::FreeRoam}}) {
    g.remote.remote_players.clear();
    g.match.mode = c.mode;
    g.spectating.observer = c.observer;
    g.spectating.spectated_player_id = PlayerId{2};
    g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
    cycle_spectated_player(g.spectating, spectator_reads(g), true);
    EXPECT_EQ(g.spectating.spectator_mode, c.expected);
    EXPECT_EQ(g.spectating.spectated_player_id, std::nullopt);
  }
}

TEST(Director, FreeCameraToggleForObserversAndCasualMatchesOnly) {
  TickGame t(false);
  Game& g = t.game;
  add(g, remote_player(2, Team::Red, {3, 0, 4}));
  add(g, remote_player(5, Team::Red, {8, 0, 8}));

  g.match.mode = game::GameMode::Comp;
  g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  g.spectating.spectated_player_id = PlayerId{2};
  toggle_free_cam_mode(g.spectating, spectator_reads(g));
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FollowPlayer);

  g.match.mode = game::GameMode::Casual;
  g.spectating.free_cam_yaw = 1.25f;
  toggle_free_cam_mode(g.spectating, spectator_reads(g));
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FreeRoam);
  EXPECT_EQ(g.spectating.free_cam_position, glm::vec3(3.0f, 1.8f, 4.0f));  // where the followed eyes were
  EXPECT_EQ(g.spectating.free_cam_yaw, 1.25f);
  EXPECT_TRUE(t.log.contains("Free roam (press SPACE to follow player)"));
  toggle_free_cam_mode(g.spectating, spectator_reads(g));
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FollowPlayer);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{5});
  EXPECT_TRUE(t.log.contains("Follow player (LMB=next, RMB=prev, SPACE=free roam)"));

  // An observer's director stops when it leaves follow mode by hand and resumes on the way back.
  g.match.mode = game::GameMode::Comp;
  g.spectating.observer = true;
  g.spectating.director_auto = true;
  toggle_free_cam_mode(g.spectating, spectator_reads(g));
  EXPECT_FALSE(g.spectating.director_auto);
  toggle_free_cam_mode(g.spectating, spectator_reads(g));
  EXPECT_TRUE(g.spectating.director_auto);
}

TEST(SpectatorTick, FreeCameraFliesAtFifteenOrSevenAndStopsPitchAtTheLimit) {
  TickGame t(false);
  Game& g = t.game;
  g.spectating.spectator_mode = SpectatorMode::FreeRoam;
  g.spectating.director_auto = false;
  g.spectating.free_cam_position = glm::vec3(0.0f);
  g.spectating.free_cam_yaw = 0.0f;
  g.spectating.free_cam_pitch = 0.0f;
  game::PlayerInput in;
  in.forward = true;
  for (int i = 0; i < 192; ++i) tick_spectator_controls(g, in, 0.001f);
  EXPECT_NEAR(g.spectating.free_cam_position.z, 15.0f, 1e-3f);
  in.walk = true;
  in.forward = false;
  in.right = true;
  const glm::vec3 before = g.spectating.free_cam_position;
  for (int i = 0; i < 192; ++i) tick_spectator_controls(g, in, 0.001f);
  EXPECT_NEAR(glm::length(g.spectating.free_cam_position - before), 7.0f, 1e-3f);

  in = {};
  in.mouse_delta = glm::vec2(10.0f, 5000.0f);
  tick_spectator_controls(g, in, 0.001f);
  EXPECT_EQ(g.spectating.free_cam_pitch, 1.5f);
  EXPECT_NEAR(g.spectating.free_cam_yaw, -0.01f, 1e-6f);
  g.settings.invert_y = true;
  tick_spectator_controls(g, in, 0.001f);
  tick_spectator_controls(g, in, 0.001f);
  EXPECT_EQ(g.spectating.free_cam_pitch, -1.5f);

  // Looking down, forward flies along the view including its pitch.
  g.settings.invert_y = false;
  g.spectating.free_cam_pitch = 0.5f;
  in = {};
  in.forward = true;
  const glm::vec3 start = g.spectating.free_cam_position;
  tick_spectator_controls(g, in, 0.001f);
  EXPECT_LT(g.spectating.free_cam_position.y, start.y);
}

TEST(SpectatorTick, TheObserversDirectorDwellsEightSecondsAndCutsOnlyOnChange) {
  TickGame t(false);
  Game& g = t.game;
  g.spectating.observer = true;
  g.spectating.director_auto = true;
  add(g, remote_player(2, Team::Red, {0, 0, 0}));
  add(g, remote_player(3, Team::Blue, {50, 0, 0}));
  const game::PlayerInput idle;
  const auto cuts = [&] {
    usize n = 0;
    for (const auto& m : t.log.messages(Level::Info, "client::game_match"))
      if (m.starts_with("[DIRECTOR] cut to")) ++n;
    return n;
  };

  // From the death camera the director picks at once, without a cut line.
  g.spectating.spectator_mode = SpectatorMode::DeathCam;
  tick_spectator_controls(g, idle, 0.001f);
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FollowPlayer);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{2});
  EXPECT_EQ(g.spectating.director_dwell_timer, 8.0f);

  // After 8 s it asks again; the same target keeps the camera, writes nothing, restarts the timer.
  g.remote.remote_players.erase(PlayerId{3});
  for (int i = 0; i < 8 * 192 + 2; ++i) tick_spectator_controls(g, idle, 0.001f);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{2});
  EXPECT_EQ(cuts(), 0u);
  EXPECT_GT(g.spectating.director_dwell_timer, 7.9f);

  // The watched player dies: the cut comes in the same tick.
  add(g, remote_player(4, Team::Blue, {9, 0, 0}));
  g.remote.remote_players[PlayerId{2}].is_alive = false;
  tick_spectator_controls(g, idle, 0.001f);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{4});
  EXPECT_EQ(cuts(), 1u);
  EXPECT_TRUE(t.log.contains("[DIRECTOR] cut to P4 (Blue)"));

  // Nobody alive: free roam, and back as soon as somebody lives.
  g.remote.remote_players[PlayerId{4}].health = 0.0f;
  tick_spectator_controls(g, idle, 0.001f);
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FreeRoam);
  EXPECT_EQ(g.spectating.spectated_player_id, std::nullopt);
  tick_spectator_controls(g, idle, 0.001f);
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FreeRoam);
  g.remote.remote_players[PlayerId{2}].is_alive = true;
  tick_spectator_controls(g, idle, 0.001f);
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FollowPlayer);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{2});
  EXPECT_EQ(cuts(), 2u);

  // Without the director nothing is chosen.
  g.spectating.director_auto = false;
  g.remote.remote_players[PlayerId{2}].is_alive = false;
  tick_spectator_controls(g, idle, 0.001f);
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{2});
}

}  // namespace spectator_director_test
}  // namespace varlen::client::tick_test
