/*
 * Runs the client's entry function inside the test process and checks what it does with arguments,
 * settings and environment. `EntryRun` builds an `EntryServices` whose callbacks replace the event
 * loop, windows, boot sequence and hosting, and record what the entry passes them. A test prepares
 * the workspace files, `pending` or `hosting` first, then calls `run`, then reads `seen`, `boots`
 * and `setups`. Environment variables, the log gate window and log levels belong to the process,
 * so tests that change them put them back.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "app_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/run_client.hpp"
#include "client/config/settings.hpp"
#include "game/build_id.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/log_enabled.hpp"
#include "torvu-test/scoped_env.hpp"

// POSIX leaves this declaration to the program; it is passed on so that the spawned process gets
// this environment.
extern char** environ;

namespace varlen::client::app_test {
namespace {

using torvu::test::ScopedEnv;

// The entry in-process against fakes: a scripted event loop, fake windows, a boot sequence that
// records what it was given and answers what the test says, hosting that hands back a stand-in
// bot.
struct EntryRun {
  // The workspace comes first among the members, so it outlives the others when the run is torn
  // down.
  Workspace workspace;
  std::shared_ptr<ShellRecord> shell = std::make_shared<ShellRecord>();
  std::vector<updater::BootUpdate> boots;
  std::vector<updater::UpdateSetup> setups;
  std::optional<updater::Manifest> pending;
  // Left empty, hosting answers with a default `Hosted`.
  std::function<host_map::Hosted(const ClientConfig&)> hosting;
  // What the game looked like right before the executor ran.
  struct Seen {
    // These are copies, so a test can read them after `run_client` has returned.
    game::u32 fps_cap = 0;
    updater::UpdateStatus status;
    std::optional<updater::Manifest> available;
    std::string update_url;
    std::string server_addr, player_name;
    bool updater_off = false;
    std::vector<std::string> unwatched;
  } seen;
  // Both markers are unset for the life of the run, so the environment the tests were started from
  // cannot turn a launch into a hosted bot or an updated one. A test that needs a marker sets its
  // own `ScopedEnv` after building the `EntryRun`.
  ScopedEnv no_bot_marker{kHostedBotVariable, std::nullopt};
  ScopedEnv not_updated{updater::kUpdatedVariable, std::nullopt};
  ScopedEnv display{"DISPLAY", ":fake"};
  EntryRun() { add_client_data(workspace.path()); }

  // Several callbacks capture `this`, so the `EntryRun` has to outlive the run that uses these
  // services.
  EntryServices services() {
    EntryServices s;
    s.make_event_loop = [] {
      return std::expected<std::unique_ptr<torvu::EventLoop>, std::string>(
          std::make_unique<ScriptedEventLoop>());
    };
    s.graphics_server_constructor = fake_window_maker(shell);
    s.engine_init.task_threads = 1;
    s.resource_hot_reloading = false;
    s.run_boot_sequence = [this](const updater::BootUpdate& boot, const updater::UpdateSetup& setup) {
      boots.push_back(boot);
      setups.push_back(setup);
      return pending;
    };
    s.start_hosting = [this](const ClientConfig& c) { return hosting ? hosting(c) : host_map::Hosted{}; };
    s.list_scenarios = [] { return std::vector<std::string_view>{"a", "b"}; };
    s.before_run = [this](torvu::Executor& executor, Game& game) {
      // The values are matched to the fields of `Seen` by position, so a new or moved field there
      // must be mirrored here.
      seen = Seen{*game.menu.fps_cap_handle,    game.updater.status,       game.updater.available,
                  game.updater.base_url,   game.config.server_addr,   game.config.player_name,
                  game.updater.hosted_bot, executor.unwatched_folders};
    };
    return s;
  }
  int run(const std::vector<std::string>& args) {
    // The program name takes index 0 and the rest point into `args`, which must stay alive and
    // unchanged during the call. Two arguments give a count of three.
    std::vector<const char*> argv{"varlen"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const int status = run_client(static_cast<int>(argv.size()), argv.data(), services());
    // Stopping is part of `run`, so whatever a test checks afterwards, such as a hosted process,
    // is seen after the stop.
    stop_hosted_services(std::chrono::seconds(5));
    return status;
  }
};

// The version and hash are spelled out again in the boot log line that a test below expects, so
// they change together.
updater::Manifest newer() {
  return updater::Manifest{"v2", "ffffffffffff", std::string(64, 'a'), 12'345'678};
}

TEST(Entry, AScriptedLoopEndsInACloseRequestTheExitLineAndTheBotsKilled) {
  EntryRun e;
  pid_t bot = 0;
  // `posix_spawnp` takes pointers to non-const characters, which string literals cannot give,
  // hence the arrays.
  char sleep_arg[] = "sleep", sixty[] = "60";
  char* argv[] = {sleep_arg, sixty, nullptr};
  // A real process that would sleep for a minute, far longer than the run, so its end has to come
  // from the supervisor.
  ASSERT_EQ(posix_spawnp(&bot, "sleep", nullptr, nullptr, argv, environ), 0);
  e.hosting = [bot](const ClientConfig&) {
    host_map::Hosted hosted;
    hosted.port = 27999;
    hosted.bots = BotSupervisor({bot});
    return hosted;
  };
  e.workspace.write(
      "settings.json",
      R"({"window_mode":"Windowed","resolution":[1024,600],"audio_output_device":"alsa_output.t"})");
  // The settings name an output device and no input device, so `PULSE_SINK` must be replaced while
  // `PULSE_SOURCE` keeps its inherited value. Both are restored at the end of the test.
  ScopedEnv sink("PULSE_SINK", "inherited"), source("PULSE_SOURCE", "inherited");
  ::testing::internal::CaptureStderr();
  // The name holds nothing but spaces and punctuation, and the player ends up as "Player".
  const int status = e.run({"--update-url", "https://127.0.0.1:1", "--host-map", "data/maps/m.glb",
                            "--server", "10.1.1.1:5", "--name", "  ?!  "});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_NE(err.find("[EXIT] executor.run() returned — event loop terminated\n"), std::string::npos) << err;
  int bot_status = 0;
  // With `WNOHANG`, 0 would mean the bot still runs and its pid would mean it died uncollected.
  // Only -1 with `ECHILD` shows that it was both ended and reaped.
  ASSERT_EQ(::waitpid(bot, &bot_status, WNOHANG), -1) << "already collected by the supervisor";
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(e.seen.server_addr, "127.0.0.1:27999") << "hosting wins over --server";
  EXPECT_EQ(e.seen.player_name, "Player");
  EXPECT_EQ(std::string(std::getenv("PULSE_SINK")), "alsa_output.t");
  EXPECT_EQ(std::string(std::getenv("PULSE_SOURCE")), "inherited");
  ASSERT_EQ(e.shell->windows.size(), 1u);
  EXPECT_EQ(e.shell->windows[0].title, "VarLen");
  EXPECT_EQ(e.shell->windows[0].inner_size, glm::uvec2(1024, 600));
}

// A scenario's run writes no settings, and the tests after it in this process write theirs again.
TEST(Entry, AScenarioRunKeepsSettingsUnwrittenOnlyWhileItRuns) {
  // The check afterwards says nothing unless writing was enabled to begin with.
  ASSERT_TRUE(settings_writes_enabled());
  EntryRun e;
  std::optional<bool> during;
  EntryServices services = e.services();
  // This replaces the callback that fills `e.seen`, so `seen` keeps its defaults here.
  // `run_client` is called directly because `EntryRun::run` makes its own services.
  services.before_run = [&](torvu::Executor&, Game&) { during = settings_writes_enabled(); };
  std::vector<const char*> argv{"varlen", "--update-url", "https://127.0.0.1:1", "--test-scenario",
                                "shoot_target"};
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_client(static_cast<int>(argv.size()), argv.data(), std::move(services)), 0);
  (void)::testing::internal::GetCapturedStderr();
  (void)::testing::internal::GetCapturedStdout();
  stop_hosted_services(std::chrono::seconds(5));
  // `during` is optional so that a callback that never ran, which leaves it empty, fails here
  // instead of passing as false.
  EXPECT_EQ(during, false);
  EXPECT_TRUE(settings_writes_enabled());
}

// A background window lowers the cap to 60 but does not raise a smaller one: 1000 becomes 60, 30
// stays 30. A setting of 20000 is bounded to 10000.
TEST(Entry, TheFrameCapFollowsTheSettingsAndTheBackgroundWindow) {
  struct Case {
    game::u32 settings_cap;
    bool background;
    game::u32 cap;
  };
  for (const Case c :
       {Case{1000, false, 1000}, Case{1000, true, 60}, Case{20000, false, 10000}, Case{30, true, 30}}) {
    EntryRun e;
    e.workspace.write("settings.json", fmt::format(R"({{"fps_cap":{}}})", c.settings_cap));
    std::vector<std::string> args{"--update-url", "https://127.0.0.1:1"};
    if (c.background) args.push_back("--background-window");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(e.run(args), 0);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.seen.fps_cap, c.cap) << c.settings_cap << " " << c.background;
    // The function gets the raw setting, so it has to do the bounding itself: 20000 gives 10000
    // here too, without the settings file in between.
    EXPECT_EQ(frame_rate_cap(c.settings_cap, c.background), c.cap);
  }
}

// Each row launches the entry once and follows the launch both ways: what the arguments and
// markers tell the boot sequence, and how the manifest it hands back reaches the updater and the
// log.
TEST(Entry, TheBootSequenceLearnsTheLaunchAndWhatIsPendingIsOffered) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // An empty optional leaves the variable unset, which is different from setting it to an empty
    // text.
    std::optional<std::string> bot_marker, updated_marker;
    bool test_scenario, map_or_host, hosted_bot, updated;
    bool pending;  // the boot sequence hands back a manifest
  };
  // The flags are independent: the hosted bot is a scenario as well, and the updated launch also
  // has a map. Only a marker of exactly "1" counts, so "true" and "yes" leave both flags off.
  const Case cases[] = {
      {"plain launch: offered", {}, {}, {}, false, false, false, false, true},
      {"nothing pending", {}, {}, {}, false, false, false, false, false},
      {"scenario", {"--test-scenario", "shoot_target"}, {}, {}, true, false, false, false, true},
      {"map", {"--map", "data/maps/yard/map_baked.glb"}, {}, {}, false, true, false, false, true},
      {"hosting", {"--host-map", "data/maps/m.glb"}, {}, {}, false, true, false, false, true},
      {"an empty map is none", {"--map", ""}, {}, {}, false, false, false, false, false},
      {"a hosted bot", {"--test-scenario", "bot_ai"}, "1", {}, true, false, true, false, false},
      {"a marker other than 1 is none", {}, "true", "yes", false, false, false, false, false},
      {"started by an update", {"--map", "m.glb"}, {}, "1", false, true, false, true, true},
  };
  // A scenario joins its server for real: it gets a socket of its own that never answers, so
  // whatever listens on the default address cannot change the run.
  auto silent = game::protocol::NetworkSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(silent);
  // The port was picked by the system, so the address has to be read back from the socket.
  const std::string silent_addr = fmt::format("127.0.0.1:{}", silent->local_address().port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryRun e;
    if (c.pending) e.pending = newer();
    // Declared after `e`, these override the variables it unset and are destroyed before it, so
    // the values are restored in the right order.
    ScopedEnv bot(kHostedBotVariable, c.bot_marker), updated(updater::kUpdatedVariable, c.updated_marker);
    game::log::CaptureSink log;
    std::vector<std::string> args{"--update-url", "https://updates.test", "--update-ca-file", "ca.pem"};
    // Scenario rows get the silent server's address in front of their own arguments.
    if (c.test_scenario) args.insert(args.end(), {"--server", silent_addr});
    args.insert(args.end(), c.args.begin(), c.args.end());
    ::testing::internal::CaptureStderr();
    // A hosted bot's run widens the process's gate window: the tests after this one gate by the second.
    const game::log::GateClock::duration window = game::log::process_gate_window();
    EXPECT_EQ(e.run(args), 0);
    game::log::set_process_gate_window(window);
    (void)::testing::internal::GetCapturedStderr();

    // The first entries are read next, so the test stops here if the boot sequence did not run
    // exactly once.
    ASSERT_EQ(e.boots.size(), 1u);
    const updater::BootUpdate& boot = e.boots[0];
    EXPECT_EQ(boot.update_url, "https://updates.test");
    EXPECT_EQ(boot.test_scenario, c.test_scenario);
    EXPECT_EQ(boot.map_or_host, c.map_or_host);
    EXPECT_EQ(boot.hosted_bot, c.hosted_bot);
    EXPECT_EQ(boot.updated, c.updated);
    // What an install relaunches: this executable, resolved before any swap, with these arguments;
    // it ends through the entry's own process end.
    const updater::UpdateSetup& setup = e.setups[0];
    EXPECT_EQ(setup.build_hash, game::build_id());
    EXPECT_EQ(setup.transport.ca_file, "ca.pem");
    EXPECT_EQ(setup.executable, updater::current_executable().value());
    // The stored arguments leave out the program name but keep everything else in its order,
    // including the update options.
    EXPECT_EQ(setup.args, args);
    EXPECT_FALSE(setup.wait_for_relaunch) << "the boot sequence decides that";
    EXPECT_NE(setup.end_process, nullptr);
    EXPECT_NE(setup.end_process, &updater::exit_now);
    // Scenario rows must put the flag first and the name second, because the name is taken from
    // `c.args[1]`.
    EXPECT_EQ(log.contains(fmt::format("Running test scenario: {}", c.test_scenario ? c.args[1] : "")),
              c.test_scenario);

    EXPECT_EQ(e.seen.update_url, "https://updates.test");
    EXPECT_EQ(e.seen.updater_off, c.hosted_bot) << "the menu's check too is the host's";
    // An install unpacks under the working folder, which the resource watcher walks.
    EXPECT_EQ(e.seen.unwatched, (std::vector<std::string>{".varlen-update", ".varlen-old"}));
    // The manifest, the status and the log line must agree: all three report an update when one is
    // pending, and none does otherwise.
    EXPECT_EQ(e.seen.available.has_value(), c.pending);
    EXPECT_EQ(e.seen.status.is<updater::UpdateStatus::Available>(), c.pending);
    EXPECT_EQ(log.contains(fmt::format("Update available at boot: v2 (hash ffffffffffff), we are {}",
                                       game::build_id())),
              c.pending);
    if (c.pending) {
      EXPECT_EQ(*e.seen.available, newer());
    } else {
      EXPECT_TRUE(e.seen.status.is<updater::UpdateStatus::Idle>());
    }
  }
}

// The variable is compared as a whole text, not as a number or a truth value: "01" and "1 " switch
// Info off just as an unset variable does. Warnings stay on in every case.
TEST(EntryParts, TheEngineLogKeepsInfoOnlyForExactlyOne) {
  struct Case {
    std::optional<std::string> value;
    bool kept;
  };
  for (const Case& c : {Case{"1", true}, Case{"true", false}, Case{"01", false}, Case{"1 ", false},
                        Case{"", false}, Case{std::nullopt, false}}) {
    // Info is switched on before each case, so finding it off afterwards is the work of
    // `apply_engine_log_level` and not left over from the previous case.
    torvu::Log::set_level_enabled(torvu::LogLevel::Info, true);
    ScopedEnv env("TORVU_LOG_INFO", c.value);
    apply_engine_log_level();
    EXPECT_EQ(torvu::log::enabled(torvu::LogLevel::Info), c.kept) << (c.value ? *c.value : "unset");
    EXPECT_TRUE(torvu::log::enabled(torvu::LogLevel::Warning));
  }
  // The level is shared by the process, and the last case leaves Info off.
  torvu::Log::set_level_enabled(torvu::LogLevel::Info, true);
}

}  // namespace
}  // namespace varlen::client::app_test
