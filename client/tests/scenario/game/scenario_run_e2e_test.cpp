// A scripted run end to end: `Game` built from the command line with a test registry, joined over
// loopback UDP to the real server on the netcode room with a protocol peer beside it, plays a
// ten-second script (a team switch, a chat line, idling) and judges it; the report on standard
// output comes in the order a scenario driver reads it.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "client/config/client_config.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "net/game/join_support.hpp"

namespace varlen::client::join_test {
namespace {

using server::testing::TestPeer;

TestScenario switch_chat_idle() {
  TestScenario s{"switch_chat_idle",
                 "Joins Blue, greets the room and waits",
                 {},
                 {assertion::Connected{}, assertion::MinRemoteJoins{1}, assertion::TeamIs{game::Team::Blue}},
                 std::nullopt,
                 kNetcode,
                 false};
  test_input::InputFrame team;
  team.duration_ticks = 192;
  team.team_switch = game::Team::Blue;
  test_input::InputFrame chat;
  chat.duration_ticks = 192;
  chat.chat = std::pair{std::string("hello room"), false};
  test_input::InputFrame idle;
  idle.duration_ticks = 1536;
  s.frames = {team, chat, idle};
  return s;
}
const ScenarioEntry kRegistry[] = {{"switch_chat_idle", &switch_chat_idle}};

// The lines of the report: the runner's, without the engine's own lines and the blank ones.
std::vector<std::string> lines_of(const std::string& out) {
  static const std::regex report(R"(\[(TEST|TICK:[0-9]+|ASSERT:(PASS|FAIL)|RESULT)\] .*)");
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, report)) lines.push_back(line);
  return lines;
}

// Index of the first line that starts with `prefix` at or after `from`; none when missing.
std::optional<usize> find_line(const std::vector<std::string>& lines, std::string_view prefix, usize from = 0) {
  for (usize i = from; i < lines.size(); ++i)
    if (lines[i].starts_with(prefix)) return i;
  return std::nullopt;
}

TEST(ScenarioRunOnLoopback, TeamSwitchChatAndIdlePassAndEndTheRunWithStatusZero) {
  JoinFolder data;
  Harness h{data.folder(), [](server::ServerConfig& c) { c.map = kNetcode; }};
  const std::string address = fmt::format("127.0.0.1:{}", h.port());
  auto config = parse_command_line(std::vector<std::string>{"--test-scenario", "switch_chat_idle", "--server",
                                                            address, "--update-url", "https://127.0.0.1:1"});
  ASSERT_TRUE(config) << config.error().err;
  GameNewServices services;
  services.scenarios = kRegistry;
  ::testing::internal::CaptureStdout();
  std::unique_ptr<Game> made = Game::create(std::move(*config), services);
  ASSERT_TRUE(made && made->harness.test_player);
  JoinClient c{address, std::move(made)};
  std::optional<int> status;
  c.game.run_services.end_process = [&](int s) { status = s; };

  const bool joined = c.join_in_lockstep(h);
  std::optional<TestPeer> peer;
  // The server's record of the player while it still has one (the verdict's Disconnect ends it).
  std::optional<game::Team> server_team;
  for (int i = 0; joined && !status && i < 3000; ++i) {
    c.step();
    h.step();
    if (const auto* p = h.core().game_state.get_player(*c.game.connection.my_player_id))
      server_team = p->team;
    // The peer arrives once the run is under way, and keeps its connection alive.
    if (i == 96) {
      peer.emplace(h.port());
      (void)server::testing::join(h, *peer, "Visitor", server::testing::client_id_of(2));
    } else if (peer && i % 48 == 0) {
      peer->send(game::protocol::ClientMessage::InputFrames{});
      peer->drain();
    }
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(joined) << out;
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(c.game.config.test_scenario);
  EXPECT_EQ(server_team, game::Team::Blue);
  EXPECT_EQ(h.core().game_state.get_player(*c.game.connection.my_player_id), nullptr)
      << "the run said goodbye";
  EXPECT_EQ(c.count("[TEST] Chat sent (team_only=false): hello room"), 1u);

  const std::vector<std::string> lines = lines_of(out);
  // The start-up header first, exactly.
  ASSERT_GE(lines.size(), 4u) << out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"[TEST] Loading scenario: switch_chat_idle",
                                      "[TEST] Description: Joins Blue, greets the room and waits",
                                      "[TEST] Map: data/maps/_tests/test_netcode/map.glb",
                                      "[TEST] Duration: 10.0s (1920 ticks)"}));
  // Then the events, the checks and the verdict, each after the one before.
  const auto connected = find_line(lines, "[TICK:");
  ASSERT_TRUE(connected) << out;
  EXPECT_TRUE(std::regex_match(lines[*connected], std::regex(R"(\[TICK:[0-9]+\] Connected to server)")))
      << lines[*connected];
  std::optional<usize> team;
  for (usize i = *connected; i < lines.size() && !team; ++i)
    if (lines[i].starts_with("[TICK:") && lines[i].find("Blue") != std::string::npos) team = i;
  ASSERT_TRUE(team) << out;
  std::optional<usize> joined_line;
  for (usize i = *team; i < lines.size() && !joined_line; ++i)
    if (lines[i].starts_with("[TICK:") && lines[i].find("Visitor") != std::string::npos) joined_line = i;
  ASSERT_TRUE(joined_line) << out;
  const auto checking = find_line(lines, "[TEST] Checking 3 assertions...", *joined_line);
  ASSERT_TRUE(checking) << out;
  ASSERT_GE(lines.size(), *checking + 6) << out;
  for (usize k = 1; k <= 3; ++k)
    EXPECT_NE(lines[*checking + k].find("[ASSERT:PASS]"), std::string::npos) << lines[*checking + k];
  EXPECT_EQ(lines[*checking + 4], "[RESULT] PASS");
  EXPECT_EQ(lines[*checking + 5], "[TEST] switch_chat_idle PASSED");
  // The verdict repeats on every update of the grace, and the exit line ends the report.
  EXPECT_EQ(lines.back(), "[TEST] verdict-and-exit: frames + 2s grace elapsed (exit 0)");
  EXPECT_EQ(find_line(lines, "[TEST] switch_chat_idle FAILED"), std::nullopt);
  EXPECT_GT(std::count(lines.begin(), lines.end(), "[TEST] switch_chat_idle PASSED"), 300);
}

// A registered record played to its verdict against the real server on the record's map, the
// server holding the lone player in its warm-up, so that it moves from its first tick.
struct RegisteredRun {
  bool joined = false;
  std::optional<int> status;
  std::string out;
};
RegisteredRun play_registered(std::string_view name) {
  JoinFolder data;
  const TestScenario scenario = *find_scenario(name);
  Harness h{data.folder(), [&](server::ServerConfig& c) {
              c.map = std::string(scenario.map);
              c.warmup_secs = 3600.0f;
              c.min_players_to_start = 2;
            }};
  const std::string address = fmt::format("127.0.0.1:{}", h.port());
  auto config = parse_command_line(std::vector<std::string>{"--test-scenario", std::string(name), "--server", address,
                                                            "--update-url", "https://127.0.0.1:1",
                                                            "--exit-on-complete"});
  RegisteredRun run;
  if (!config) {
    ADD_FAILURE() << config.error().err;
    return run;
  }
  ::testing::internal::CaptureStdout();
  std::unique_ptr<Game> made = Game::create(std::move(*config), GameNewServices{});
  if (!made || !made->harness.test_player) {
    run.out = ::testing::internal::GetCapturedStdout();
    ADD_FAILURE() << "no scenario run for " << name;
    return run;
  }
  JoinClient c{address, std::move(made)};
  c.game.run_services.end_process = [&](int s) { run.status = s; };
  run.joined = c.join_in_lockstep(h);
  for (int i = 0; run.joined && !run.status && i < 6000; ++i) {
    c.step();
    h.step();
  }
  run.out = ::testing::internal::GetCapturedStdout();
  return run;
}

// Crouching in the air tucks the feet up and the air control outruns the crouch speed: the crouched
// run is judged on the ground, its idle ticks in front, after the landing from the spawn.
TEST(ScenarioRunOnLoopback, TheCrouchedRunIsJudgedOnTheGround) {
  const RegisteredRun run = play_registered("crouch_speed_limit");
  ASSERT_TRUE(run.joined) << run.out;
  ASSERT_TRUE(run.status) << run.out;
  const std::vector<std::string> lines = lines_of(run.out);
  EXPECT_TRUE(find_line(lines, "[ASSERT:PASS] MinSpeed(1.7): ")) << run.out;
  EXPECT_TRUE(find_line(lines, "[ASSERT:PASS] MaxSpeedBelow(2.2): ")) << run.out;
  EXPECT_TRUE(find_line(lines, "[TEST] crouch_speed_limit PASSED")) << run.out;
  EXPECT_EQ(*run.status, 0);
}

}  // namespace
}  // namespace varlen::client::join_test
