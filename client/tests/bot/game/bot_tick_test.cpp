// The bot's stages of the tick on a playing client: the grid built once per map from a generated
// map (its lines golden, times masked), a refused build warned about once and retried only after
// the next map load, the goal's change log, and the sounds the bot remembers.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../../tick/game/tick_support.hpp"
#include "app/golden_text.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/scenario/test_input.hpp"

namespace varlen::client::bot_tick_test {

using tick_test::TickGame;
using Level = game::log::Level;

// The log target the stages write under; the tests filter on it so that lines from elsewhere do
// not upset their counts.
constexpr std::string_view kLoop = "client::game_tick_loop";
inline const std::string kGauntlet = "data/maps/_tests/nav_gauntlet/map_baked.glb";

// A test player holding a brain is what makes this client a bot for the stages; the fixed seed
// keeps the brain repeatable.
void give_brain(Game& game) {
  TestInputPlayer runner;
  runner.bot_brain.emplace(42);
  game.harness.test_player = std::move(runner);
}

// The stage's lines with their milliseconds masked.
std::vector<std::string> loop_lines(const game::log::CaptureSink& log, Level level) {
  std::vector<std::string> out;
  // Build times differ from run to run, so "in 12 ms" becomes "in # ms" before anything is
  // compared. Being static, the pattern is compiled once.
  static const std::regex ms(R"(in \d+ ms)");
  // Keeps the order in which the lines were logged, which the tests below index into, and drops
  // the target's lines on other subjects.
  for (const std::string& line : log.messages(level, std::string(kLoop)))
    if (line.starts_with("Nav grid") || line.starts_with("Flow") || line.find("zone[") != std::string::npos)
      out.push_back(std::regex_replace(line, ms, "in # ms"));
  return out;
}

TEST(BotNavigationStage, GauntletGridAndFieldsAreBuiltOnceWithTheirLines) {
  TickGame t(false);
  t.load_map(kGauntlet);
  give_brain(t.game);
  tick_bot_navigation(t.game, &t.scene());
  // The second call finds the grid in place and must neither build nor log again; the count at the
  // end of the test checks that.
  tick_bot_navigation(t.game, &t.scene());
  ASSERT_TRUE(t.game.bot_nav.nav_grid);
  const std::vector<std::string> lines = loop_lines(t.log, Level::Info);
  // One grid line, at least one marker line and five flow lines. The check must stop the test
  // here, since stepping back five from the end of a shorter list would be undefined.
  ASSERT_GE(lines.size(), 7u);
  // Only the text up to the bounds is compared; their numbers are left open.
  EXPECT_TRUE(lines[0].starts_with("Nav grid built in # ms: 46×17 cells, 358 walkable, AABB xz=[")) << lines[0];
  const std::vector<std::string> flows(lines.end() - 5, lines.end());
  // Each field measures the way to its own goal, so a spawn's field reads 0 at that team's
  // centroid. The way need not cost the same in both directions: 463 from red to blue, 450 back.
  EXPECT_EQ(flows, (std::vector<std::string>{
                       "Flow fields built in # ms (4 fields): blue_spawn, bomb_blue_0, bomb_red_0, red_spawn",
                       "Flow[blue_spawn]: distance@red_centroid=Some(463) distance@blue_centroid=Some(0)",
                       "Flow[bomb_blue_0]: distance@red_centroid=Some(434) distance@blue_centroid=Some(24)",
                       "Flow[bomb_red_0]: distance@red_centroid=Some(30) distance@blue_centroid=Some(470)",
                       "Flow[red_spawn]: distance@red_centroid=Some(0) distance@blue_centroid=Some(450)"}));
  // Walks the marker lines between the grid line and the five flow lines. Adding 5 to i instead of
  // taking it from size() avoids unsigned wrap-around; with seven lines only i = 1 is visited.
  for (usize i = 1; i + 5 < lines.size(); ++i)
    EXPECT_NE(lines[i].find("marker_above_floor="), std::string::npos) << lines[i];
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Nav grid built"); }),
            1)
      << "built once";
}

// Every line of the stage on four generated maps, against the texts kept beside this test
// (TORVU_UPDATE_GOLDENS=1 writes them anew). A bomb marker moved off the map's floor gets the
// warning that a bomb dropped there falls for ever.
TEST(BotNavigationStage, TheStagesLinesOnFourMapsAreGolden) {
  const std::pair<std::string_view, std::string> maps[] = {
      {"nav_gauntlet", kGauntlet},
      {"yard", "data/maps/yard/map_baked.glb"},
      {"stairs_climb", "data/maps/_tests/stairs_climb/map_baked.glb"},
      {"test_step_0375", "data/maps/_tests/test_step_0375/map.glb"},
  };
  for (const auto& [name, path] : maps) {
    // A fresh game for each map, so neither a built grid nor logged lines carry over to the next.
    TickGame t(false);
    t.load_map(path);
    give_brain(t.game);
    tick_bot_navigation(t.game, &t.scene());
    std::string got;
    // The text holds all Info lines first and then all Warn lines, so it does not show how the two
    // levels were interleaved.
    for (const Level level : {Level::Info, Level::Warn})
      for (const std::string& line : loop_lines(t.log, level)) got += line + "\n";
    EXPECT_EQ(got, app_test::golden_text("bot/game/golden/" + std::string(name) + "_nav_lines.txt", got)) << name;
  }

  TickGame t(false);
  t.load_map(kGauntlet);
  give_brain(t.game);
  // front() on an empty list is undefined, so the map must bring a red marker of its own.
  ASSERT_FALSE(t.game.map_scene.bomb_zone_red_positions.empty());
  // The copy lies 500 m along z and is appended, so it becomes zone[1], the index the warning must
  // name.
  t.game.map_scene.bomb_zone_red_positions.push_back(t.game.map_scene.bomb_zone_red_positions.front() + glm::vec3(0.0f, 0.0f, 500.0f));
  tick_bot_navigation(t.game, &t.scene());
  const auto warnings = t.log.messages(Level::Warn, std::string(kLoop));
  // Exactly one warning: the map's own markers stand over floor and must draw none.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("bomb_red zone[1] marker=(")) << warnings[0];
  EXPECT_TRUE(warnings[0].ends_with(") — no floor under XZ; bombs dropped here will fall forever")) << warnings[0];
}

// A scene without a collision mesh still gets its grid over the markers' box.
TEST(BotNavigationStage, WithoutAMeshTheGridSpansTheMarkers) {
  TickGame t(false);
  t.make_scene();
  give_brain(t.game);
  // Set by hand because no load_map() has run in this test.
  t.game.map_scene.map_loaded = true;
  t.game.map_scene.spawns_red = {{{-10.0f, 0.0f, -4.0f}, 0.0f}};
  t.game.map_scene.spawns_blue = {{{12.0f, 0.0f, 6.0f}, 0.0f}};
  tick_bot_navigation(t.game, &t.scene());
  ASSERT_TRUE(t.game.bot_nav.nav_grid);
  const glm::vec3 lo = t.game.bot_nav.nav_grid->bounds.min, hi = t.game.bot_nav.nav_grid->bounds.max;
  EXPECT_LE(lo.x, -10.0f);
  EXPECT_LE(lo.z, -4.0f);
  EXPECT_GE(hi.x, 12.0f);
  EXPECT_GE(hi.z, 6.0f);
  // The two spawns lie 22 m apart in x, which leaves at most 40 m for the margins of both sides
  // together.
  EXPECT_LT(hi.x - lo.x, 22.0f + 40.0f) << "the markers' box with a margin, not a whole map";
  const auto lines = loop_lines(t.log, Level::Info);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with("Nav grid built in # ms: ")) << lines[0];
}

TEST(BotNavigationStage, ARefusedBuildIsWarnedOnceAndRetriedAfterTheNextMapLoad) {
  struct Case {
    std::string_view what;
    std::vector<std::pair<glm::vec3, f32>> red;
    std::string_view warning;
  };
  // The first case pins the whole reason; the second pins only the prefix and leaves the reason's
  // wording open.
  const Case cases[] = {
      {"no markers and no meshes", {}, "Nav grid skipped: no spawn / bomb markers to seed AABB"},
      {"markers 10 km apart", {{{0, 0, 0}, 0.0f}, {{10000, 0, 10000}, 0.0f}}, "Nav grid skipped: "},
  };
  for (const Case& c : cases) {
    TickGame t(false);
    t.make_scene();
    give_brain(t.game);
    t.game.map_scene.map_loaded = true;
    t.game.map_scene.spawns_red = c.red;
    // Five ticks but one warning: the refusal is remembered in nav_build_refusal, which keeps the
    // stage from trying, and warning, on every tick.
    for (int tick = 0; tick < 5; ++tick) tick_bot_navigation(t.game, &t.scene());
    const auto warnings = t.log.messages(Level::Warn, std::string(kLoop));
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    EXPECT_TRUE(warnings[0].starts_with(c.warning)) << warnings[0];
    EXPECT_FALSE(t.game.bot_nav.nav_grid) << c.what;
    EXPECT_TRUE(t.game.bot_nav.nav_build_refusal) << c.what;
  }
  TickGame t(false);
  t.make_scene();
  give_brain(t.game);
  t.game.map_scene.map_loaded = true;
  tick_bot_navigation(t.game, &t.scene());
  ASSERT_TRUE(t.game.bot_nav.nav_build_refusal);
  t.load_map(kGauntlet);
  // Checked before the stage runs again, which shows that the load itself clears the refusal and
  // not the next build.
  EXPECT_FALSE(t.game.bot_nav.nav_build_refusal) << "a map load forgets the refusal";
  tick_bot_navigation(t.game, &t.scene());
  EXPECT_TRUE(t.game.bot_nav.nav_grid);
}

TEST(BotObjectiveStage, AChangeToNoGoalIsLoggedWithTheOldKey) {
  TickGame t(false);
  give_brain(t.game);
  // An empty field under the goal's key is enough here; the test needs no map or grid.
  t.game.bot_nav.flow_fields.emplace("bomb_blue_0", bot::FlowField{});
  t.game.map_scene.bomb_zone_blue_positions = {{1, 0, 1}};
  // With Red carrying the bomb the goal is the blue site, whose only marker gives the objective
  // its position.
  t.game.bomb.bomb_carrier_team = game::Team::Red;
  t.game.match.round_number = 2;
  tick_bot_objective(t.game);
  EXPECT_EQ(t.game.bots.last_bot_goal_key, "bomb_blue_0");
  EXPECT_EQ(t.game.bots.bot_objective.position, glm::vec3(1, 0, 1));
  // The goal has not changed, so this call must log nothing; the exact list of two lines at the
  // end would show a repeat.
  tick_bot_objective(t.game);
  // Taking the brain away leaves the client without a goal, and the change is logged with the old
  // key on its left.
  t.game.harness.test_player.reset();
  tick_bot_objective(t.game);
  EXPECT_EQ(t.game.bots.last_bot_goal_key, "");
  EXPECT_EQ(t.log.messages(Level::Info, std::string(kLoop)),
            (std::vector<std::string>{"[BOT] objective: none -> bomb_blue_0 (round 2, team Red)",
                                      "[BOT] objective: bomb_blue_0 -> none (round 2, team Red)"}));
}

TEST(BotPerceptionStage, SoundsAreKeptFor768Ticks) {
  TickGame t(false);
  give_brain(t.game);
  t.game.prediction.game_tick = 10'000;
  // The limit is inclusive: at 769 ticks a sound is dropped, at 768 it is still kept.
  t.game.bots.bot_recent_sounds = {{PlayerId{7}, bot::SoundEventKind::Gunshot, {1, 0, 0}, 10'000 - 769},
                              {PlayerId{8}, bot::SoundEventKind::FootstepRun, {2, 0, 0}, 10'000 - 768},
                              {PlayerId{9}, bot::SoundEventKind::Gunshot, {3, 0, 0}, 10'000}};
  const bot::BotContext ctx = gather_bot_context(t.game, nullptr);
  ASSERT_EQ(ctx.heard_sounds.size(), 2u);
  EXPECT_EQ(ctx.heard_sounds[0].player, PlayerId{8});
  // Ages are given in seconds: 768 ticks / 192 = 4.
  EXPECT_FLOAT_EQ(ctx.heard_sounds[0].age, 4.0f);
  EXPECT_EQ(ctx.heard_sounds[0].kind, bot::SoundEventKind::FootstepRun);
  EXPECT_FLOAT_EQ(ctx.heard_sounds[1].age, 0.0f);
  // Gathering also trims the game's own list and not just the copy in the context, so the list
  // cannot grow without end.
  EXPECT_EQ(t.game.bots.bot_recent_sounds.size(), 2u) << "the old one is forgotten";
  EXPECT_FALSE(ctx.wall_probes[0]) << "no scene: nothing blocked";
}

// A client that is no bot has no brain to sense the scene for: the context comes without the
// scene's rays instead of reading a brain that is not there.
TEST(BotPerceptionStage, AClientWithoutABrainGathersWithoutTheScenesRays) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  // A living player gives the scene somebody to cast a ray at; without one, an empty los_by_player
  // would prove nothing.
  t.game.remote.remote_players[PlayerId{4}].is_alive = true;
  const bot::BotContext ctx = gather_bot_context(t.game, &scene);
  EXPECT_TRUE(ctx.los_by_player.empty());
  EXPECT_FALSE(ctx.wall_probes[0]);
}

}  // namespace varlen::client::bot_tick_test
