#include "client/map/shader_watcher.hpp"

#include <gtest/gtest.h>

#include "client/ui/ui_host.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app_test_support.hpp"
#include "game/log.hpp"
#include "game_fixture.hpp"
#include "torvu-core/panic.hpp"
#include "varlen-tools/map_shaders.hpp"

namespace varlen::client {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool becomes_pending(ShaderWatcher& w, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    if (w.pending->load()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return w.pending->load();
}

void write_file(const fs::path& p, std::string_view text = "x") {
  std::ofstream(p, std::ios::binary) << text;
}

TEST(ShaderWatcher, TheExtensionIsTheOneTheDataGeneratorWrites) {
  EXPECT_EQ("." + std::string(kShaderDefinitionExtension), tools::kMapShaderExtension);
  EXPECT_TRUE(is_shader_definition_path("data/shaders/map_default.shaderdef"));
  EXPECT_TRUE(is_shader_definition_path("a.b.shaderdef"));
  EXPECT_FALSE(is_shader_definition_path("data/shaders/.shaderdef"));
  EXPECT_FALSE(is_shader_definition_path("data/shaders/map_default.SHADERDEF"));
  EXPECT_FALSE(is_shader_definition_path("data/shaders/map_default.shader"));
  EXPECT_FALSE(is_shader_definition_path("data/shaders/shaderdef"));
}

// Each change made in a fresh watched folder, with whether it raises the flag.
TEST(ShaderWatcher, RealChangesUnderTheFolderRaiseTheFlagOnlyForShaderDefinitions) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> before;  // not watched yet
    std::function<void(const fs::path&)> change;
    bool raises;
  };
  const Case cases[] = {
      {"create", {}, [](const fs::path& d) { write_file(d / "glass.shaderdef"); }, true},
      {"modify", [](const fs::path& d) { write_file(d / "glass.shaderdef"); },
       [](const fs::path& d) { std::ofstream(d / "glass.shaderdef", std::ios::app) << "more"; }, true},
      {"move in", [](const fs::path& d) { write_file(d.parent_path() / "outside.tmp"); },
       [](const fs::path& d) { fs::rename(d.parent_path() / "outside.tmp", d / "moved.shaderdef"); }, true},
      {"remove", [](const fs::path& d) { write_file(d / "gone.shaderdef"); },
       [](const fs::path& d) { fs::remove(d / "gone.shaderdef"); }, true},
      {"new subfolder",
       {},
       [](const fs::path& d) {
         fs::create_directories(d / "sub");
         std::this_thread::sleep_for(200ms);  // the watch of a new folder is added by the watch thread
         write_file(d / "sub" / "deep.shaderdef");
       },
       true},
      {".shader", {}, [](const fs::path& d) { write_file(d / "glass.shader"); }, false},
      {"upper case", {}, [](const fs::path& d) { write_file(d / "glass.SHADERDEF"); }, false},
      {"only a dot", {}, [](const fs::path& d) { write_file(d / ".shaderdef"); }, false},
      {"access", [](const fs::path& d) { write_file(d / "read.shaderdef"); },
       [](const fs::path& d) {
         std::ifstream in(d / "read.shaderdef");
         std::string s;
         in >> s;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_test::Workspace w;
    const fs::path dir = w.path() / "data/shaders";
    fs::create_directories(dir);
    if (c.before) c.before(dir);
    auto watcher = ShaderWatcher::start_at(dir, "data/shaders");
    c.change(dir);
    EXPECT_EQ(becomes_pending(*watcher, c.raises ? 2000ms : 300ms), c.raises);
  }
}

// The watcher's count stands still for a while: every event of the writes so far is in.
void settle(const ShaderWatcher& w) {
  unsigned long long last = w.events->load();
  for (int quiet = 0; quiet < 10; std::this_thread::sleep_for(10ms)) {
    const unsigned long long now = w.events->load();
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A hosting client over the generated shaders with a clock the test moves.
struct WatchedGame {
  app_test::Workspace workspace;
  app_test::ManualInstantClock clock;
  app_test::HeadlessEngine engine;
  Game game;
  std::string definition;
  WatchedGame() {
    app_test::add_client_data(workspace.path());
    definition = read_text("data/shaders/map_default.shaderdef");
    game.initialized = true;
    // The main menu's upkeep runs each step: a user interface, a checked updater, and the home
    // set counted as standing (the record has no scene).
    engine.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
    game.updater.status = updater::UpdateStatus::UpToDate{};
    game.menu.menu_scene_built = true;
    game.run_services.monotonic_clock = clock.fn();
    game.map_tools.shader_watcher = ShaderWatcher::start();
  }
  void step(std::chrono::milliseconds after) {
    clock.advance(after);
    auto context = engine.context();
    game.update(context);
  }
  usize reloads(const game::log::CaptureSink& log) const {
    usize n = 0;
    for (const std::string& line : log.messages(game::log::Level::Info, "client")) n += line.starts_with("SHADER_WATCH:");
    return n;
  }
};

TEST(ShaderWatcher, TenSavesBeforeAStepMakeOneReload) {
  game::log::CaptureSink log;
  WatchedGame w;
  EXPECT_TRUE(log.contains("SHADER_WATCH: watching data/shaders/ for changes"));
  for (int i = 0; i < 10; ++i) {
    write_file("data/shaders/map_default.shaderdef", w.definition);
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(becomes_pending(*w.game.map_tools.shader_watcher, 2000ms));
  settle(*w.game.map_tools.shader_watcher);
  w.step(0ms);  // sees the events
  w.step(kShaderQuietTime);
  w.step(kShaderQuietTime);
  EXPECT_EQ(w.reloads(log), 1u);
  EXPECT_TRUE(log.contains("SHADER_WATCH: file change → reloaded 0 custom + 0 map_default in "));
}

// An editor that truncates the file and writes it later: the half file is never parsed (it
// would end the host); the whole one is, once, 150 ms of quiet after the last event.
TEST(ShaderWatcher, AFileWrittenInTwoGoesIsReloadedOnceWhole) {
  game::log::CaptureSink log;
  WatchedGame w;
  write_file("data/shaders/map_default.shaderdef", w.definition.substr(0, w.definition.size() / 2));
  settle(*w.game.map_tools.shader_watcher);
  w.step(0ms);
  w.step(100ms);
  EXPECT_EQ(w.reloads(log), 0u);
  write_file("data/shaders/map_default.shaderdef", w.definition);
  settle(*w.game.map_tools.shader_watcher);
  w.step(60ms);   // 160 ms after the first write, but the second one is new
  w.step(149ms);
  EXPECT_EQ(w.reloads(log), 0u);
  w.step(1ms);
  EXPECT_EQ(w.reloads(log), 1u);
  w.step(500ms);
  EXPECT_EQ(w.reloads(log), 1u);
}

TEST(ShaderWatcher, AMissingFolderStopsTheStartNamingIt) {
  app_test::Workspace w;
  const auto previous = torvu::set_panic_handler(torvu::throwing_panic_handler);
  try {
    (void)ShaderWatcher::start();
    ADD_FAILURE() << "started without data/shaders";
  } catch (const torvu::PanicError& e) {
    EXPECT_TRUE(e.message.starts_with("FATAL: shader watcher could not watch data/shaders: ")) << e.message;
  }
  torvu::set_panic_handler(previous);
}

}  // namespace
}  // namespace varlen::client
