#include "client/app/shader_watcher.hpp"

#include <gtest/gtest.h>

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

TEST(ShaderWatcher, TenSavesBeforeAStepMakeOneReload) {
  app_test::Workspace w;
  fs::create_directories("data/shaders");
  game::log::CaptureSink log;
  Game game;
  game.initialized = true;
  game.shader_watcher = ShaderWatcher::start();
  EXPECT_TRUE(log.contains("SHADER_WATCH: watching data/shaders/ for changes"));
  for (int i = 0; i < 10; ++i) {
    write_file("data/shaders/map_default.shaderdef", std::to_string(i));
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(becomes_pending(*game.shader_watcher, 2000ms));
  std::this_thread::sleep_for(100ms);
  app_test::HeadlessEngine e;
  auto context = e.context();
  game.update(context);
  game.update(context);
  EXPECT_EQ(log.messages(game::log::Level::Info, "client").size(), 1u);
  EXPECT_TRUE(log.contains("SHADER_WATCH: file change → reloaded 0 custom + 0 map_default in "));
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
