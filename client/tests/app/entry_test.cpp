#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "app_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/main.hpp"
#include "game/build_id.hpp"
#include "game/log.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/log_enabled.hpp"

extern char** environ;

namespace varlen::client::app_test {
namespace {

// An environment variable set (or removed) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The entry in-process against fakes: a scripted event loop, fake windows, an updater that
// answers what the test says, hosting that hands back a stand-in bot.
struct EntryRun {
  Workspace workspace;
  std::shared_ptr<ShellRecord> shell = std::make_shared<ShellRecord>();
  std::vector<std::string> fetched, installed;
  std::expected<Manifest, std::string> manifest = std::unexpected(std::string("unreachable"));
  std::string install_failure = "no payload here";
  std::filesystem::path root = workspace.path() / "install";
  std::function<host_map::Hosted(const ClientConfig&)> hosting;
  // What the game looked like right before the executor ran.
  struct Seen {
    game::u32 fps_cap = 0;
    UpdateStatus status;
    std::optional<Manifest> available;
    std::string server_addr, player_name;
  } seen;
  ScopedEnv no_bot_marker{kHostedBotVariable, std::nullopt};
  ScopedEnv display{"DISPLAY", ":fake"};

  EntryServices services() {
    EntryServices s;
    s.make_event_loop = [] {
      return std::expected<std::unique_ptr<torvu::EventLoop>, std::string>(
          std::make_unique<ScriptedEventLoop>());
    };
    s.graphics_server_constructor = fake_window_maker(shell);
    s.engine_init.task_threads = 1;
    s.resource_hot_reloading = false;
    s.install_root = [this] { return std::expected<std::filesystem::path, std::string>(root); };
    s.fetch_manifest = [this](const std::string& url) {
      fetched.push_back(url);
      return manifest;
    };
    s.download_and_install = [this](const std::string& url, const Manifest& m, const UpdateSink&,
                                    const Relaunch& r) {
      installed.push_back(fmt::format("{} {} wait={}", url, m.version, r.wait_for_exit));
      return install_failure;
    };
    s.start_hosting = [this](const ClientConfig& c) { return hosting ? hosting(c) : host_map::Hosted{}; };
    s.list_scenarios = [] { return std::vector<std::string_view>{"a", "b"}; };
    s.before_run = [this](torvu::Executor&, Game& game) {
      seen = Seen{*game.fps_cap_handle, game.updater.status, game.updater.available, game.config.server_addr,
                  game.config.player_name};
    };
    return s;
  }
  int run(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"varlen"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const int status = run_client(static_cast<int>(argv.size()), argv.data(), services());
    stop_hosted_services(std::chrono::seconds(5));
    return status;
  }
};

Manifest newer() { return Manifest{"v2", "ffffffffffff", std::string(64, 'a'), 12'345'678}; }

TEST(Entry, AScriptedLoopEndsInACloseRequestTheExitLineAndTheBotsKilled) {
  EntryRun e;
  pid_t bot = 0;
  char sleep_arg[] = "sleep", sixty[] = "60";
  char* argv[] = {sleep_arg, sixty, nullptr};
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
  ScopedEnv sink("PULSE_SINK", "inherited"), source("PULSE_SOURCE", "inherited");
  ::testing::internal::CaptureStderr();
  const int status = e.run({"--update-url", "https://127.0.0.1:1", "--host-map", "data/maps/m.glb",
                            "--server", "10.1.1.1:5", "--name", "  ?!  "});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_NE(err.find("[EXIT] executor.run() returned — event loop terminated\n"), std::string::npos) << err;
  int bot_status = 0;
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
    EXPECT_EQ(frame_rate_cap(c.settings_cap, c.background), c.cap);
  }
}

TEST(Entry, TheBootCheckOffersInstallsFirstOrSkipsAsTheLaunchAsks) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool up_to_date;
    bool fetch_fails;
    bool bot;
    bool installs;
    bool offered;
  };
  const Case cases[] = {
      {"failure: nothing on offer", {}, false, true, false, false, false},
      {"up to date", {}, true, false, false, false, false},
      {"plain launch: offered", {}, false, false, false, false, true},
      {"scenario: installed first, waiting for it",
       {"--test-scenario", "shoot_target"},
       false,
       false,
       false,
       true,
       true},
      {"map: installed first", {"--map", "data/maps/yard/map_baked.glb"}, false, false, false, true, true},
      {"hosting: installed first", {"--host-map", "data/maps/m.glb"}, false, false, false, true, true},
      {"a hosted bot leaves it all to its host",
       {"--test-scenario", "bot_ai"},
       false,
       false,
       true,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryRun e;
    std::filesystem::create_directories(e.root / ".varlen-old" / "x");
    std::filesystem::create_directories(e.root / ".varlen-update");
    Manifest m = newer();
    if (c.up_to_date) m.hash = std::string(game::build_id());
    e.manifest = c.fetch_fails
                     ? std::expected<Manifest, std::string>(std::unexpected(std::string("HTTP 503")))
                     : std::expected<Manifest, std::string>(m);
    ScopedEnv marker(kHostedBotVariable, c.bot ? std::optional<std::string>("1") : std::nullopt);
    game::log::CaptureSink log;
    std::vector<std::string> args{"--update-url", "https://updates.test"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(e.run(args), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(e.fetched, c.bot ? std::vector<std::string>{}
                               : std::vector<std::string>{"https://updates.test/downloads/manifest.txt"});
    EXPECT_EQ(std::filesystem::exists(e.root / ".varlen-old"), c.bot);
    EXPECT_EQ(std::filesystem::exists(e.root / ".varlen-update"), c.bot);
    if (!c.bot) {
      EXPECT_TRUE(log.contains(
          fmt::format("Removed leftover update directory {}", (e.root / ".varlen-update").string())));
    }
    if (c.fetch_fails)
      EXPECT_EQ(log.messages(game::log::Level::Warn, "client::updater"),
                std::vector<std::string>{"Update check failed: HTTP 503"});
    if (c.up_to_date) EXPECT_TRUE(log.contains(fmt::format("Client is up to date ({})", game::build_id())));
    if (c.installs) {
      const bool waits = !c.args.empty() && c.args[0] == "--test-scenario";
      EXPECT_EQ(e.installed, std::vector<std::string>{fmt::format("https://updates.test v2 wait={}", waits)});
      EXPECT_NE(
          err.find(
              "[UPDATE] v2 published (12 MB) — installing before launch\n[UPDATE] failed: no payload here\n"),
          std::string::npos)
          << err;
    } else {
      EXPECT_TRUE(e.installed.empty());
      EXPECT_EQ(err.find("[UPDATE]"), std::string::npos) << err;
    }
    EXPECT_EQ(e.seen.available.has_value(), c.offered);
    EXPECT_EQ(std::holds_alternative<UpdateStatus::Available>(e.seen.status.value), c.offered);
    if (c.offered) {
      EXPECT_EQ(*e.seen.available, newer());
      EXPECT_TRUE(log.contains(
          fmt::format("Update available at boot: v2 (hash ffffffffffff), we are {}", game::build_id())));
    }
  }
}

// Marks a folder so that nothing in it can be removed: immutable for root, read-only otherwise.
bool lock_folder(const std::filesystem::path& path, bool locked) {
  if (::geteuid() != 0) {
    std::filesystem::permissions(
        path, locked ? std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec
                     : std::filesystem::perms::owner_all);
    return true;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

TEST(Entry, AnUnremovableLeftoverIsAWarningAndTheStartGoesOn) {
  EntryRun e;
  const std::filesystem::path old = e.root / ".varlen-old";
  std::filesystem::create_directories(old / "locked" / "inside");
  std::filesystem::create_directories(e.root / ".varlen-update");
  if (!lock_folder(old / "locked", true)) GTEST_SKIP() << "this file system cannot lock a folder";
  game::log::CaptureSink log;
  ::testing::internal::CaptureStderr();
  const int status = e.run({"--update-url", "https://127.0.0.1:1"});
  (void)::testing::internal::GetCapturedStderr();
  lock_folder(old / "locked", false);
  EXPECT_EQ(status, 0);
  const auto warnings = log.messages(game::log::Level::Warn, "client::updater");
  ASSERT_GE(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with(fmt::format("Could not remove {}: ", old.string()))) << warnings[0];
  EXPECT_TRUE(log.contains(
      fmt::format("Removed leftover update directory {}", (e.root / ".varlen-update").string())));
}

TEST(EntryParts, TheEngineLogKeepsInfoOnlyForExactlyOne) {
  struct Case {
    std::optional<std::string> value;
    bool kept;
  };
  for (const Case& c : {Case{"1", true}, Case{"true", false}, Case{"01", false}, Case{"1 ", false},
                        Case{"", false}, Case{std::nullopt, false}}) {
    torvu::Log::set_level_enabled(torvu::LogLevel::Info, true);
    ScopedEnv env("TORVU_LOG_INFO", c.value);
    apply_engine_log_level();
    EXPECT_EQ(torvu::log::enabled(torvu::LogLevel::Info), c.kept) << (c.value ? *c.value : "unset");
    EXPECT_TRUE(torvu::log::enabled(torvu::LogLevel::Warning));
  }
  torvu::Log::set_level_enabled(torvu::LogLevel::Info, true);
}

}  // namespace
}  // namespace varlen::client::app_test
