// The real varlen as a child process under the virtual X server, joining a server in this
// process: a scenario run that finds the server's map differs by one byte stops with the hash
// text, and a `--map` run whose map's content is wrong stops with that map's error; both with
// status 1. A stop signal ends a joined client after its goodbye, with status 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string_view>

#include <fmt/format.h>

#include "app/app_test_support.hpp"
#include "game/log.hpp"
#include "game/scalars.hpp"
#include "server/game_server.hpp"
#include "varlen-tools-test/made_data.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_description.hpp"
#include "varlen-tools/map_library.hpp"

namespace varlen::client::join_fatal_test {
namespace {

using game::usize;

namespace fs = std::filesystem;
using app_test::Child;
using app_test::Workspace;

// One character of the map's generator name changed: the file still loads, its hash differs.
void change_one_byte(const fs::path& glb) {
  std::fstream f(glb, std::ios::in | std::ios::out | std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::size_t at = bytes.find(tools::kGeneratorName);
  ASSERT_NE(at, std::string::npos);
  f.seekp(static_cast<std::streamoff>(at));
  f.put('V');
}

// The real varlen, with the generated maps in its folder, joining a server that this process
// hosts on loopback from a folder of its own. `prepare` changes the server's data before it starts;
// `during`, when given, runs while the client does.
Child join_hosted(const std::string& map, const std::vector<std::string>& options,
                  const std::function<void(const fs::path& client_root, const fs::path& server_root)>& prepare,
                  const std::function<void(app_test::LiveChild&)>& during = {}) {
  Workspace w;
  app_test::add_client_data(w.path(), true);
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[320,200]})");
  const fs::path server_root = fs::temp_directory_path() / ("varlen-join-server-" + std::to_string(::getpid()));
  fs::remove_all(server_root);
  const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Characters};
  auto written = tools::test::place_data_set(server_root / "data", parts);
  EXPECT_TRUE(written) << (written ? "" : written.error());
  prepare(w.path(), server_root);
  // The server's resources are found under its working directory: its own root while it runs.
  const fs::path client_root = fs::current_path();
  fs::current_path(server_root);
  server::ServerConfig config;
  config.data_root = server_root.string();
  config.map = map;
  config.port = 0;
  config.stats_db_path = (server_root / "stats.sqlite").string();
  config.lookups.lan_probe_targets.clear();
  auto hosted = server::HostedServer::start(std::move(config));
  if (!hosted) {
    fs::current_path(client_root);
    fs::remove_all(server_root);
    ADD_FAILURE() << hosted.error();
    return {};
  }
  std::vector<std::string> args = options;
  args.insert(args.end(), {"--server", fmt::format("127.0.0.1:{}", (*hosted)->port()), "--exit-after", "60",
                           "--update-url", "https://127.0.0.1:1"});
  Child c = during ? app_test::run_live_child(VARLEN_EXECUTABLE, args, w.path(), {}, during)
                   : app_test::run_child(VARLEN_EXECUTABLE, args, w.path());
  (*hosted)->stop();
  fs::current_path(client_root);
  fs::remove_all(server_root);
  return c;
}

// Whether a line holding every part has been logged, waiting up to `seconds`.
bool wait_for_line(const game::log::CaptureSink& log, std::initializer_list<std::string_view> parts, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    for (const auto& line : log.lines())
      if (std::ranges::all_of(parts, [&](std::string_view p) { return line.message.find(p) != std::string::npos; }))
        return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    ::usleep(20'000);
  }
}

// A joined player ended by a stop signal says goodbye first: the server logs the leave at once
// instead of waiting out its time-out, and the client exits 0.
TEST(VarlenWindowJoin, AStopSignalEndsAJoinedClientWhichSaysGoodbyeFirst) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  const std::string yard = "data/maps/yard/map_baked.glb";
  for (const auto& [signal_number, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    game::log::CaptureSink server_log;
    const Child c = join_hosted(
        yard, {"--map", yard, "--name", "Sam"}, [](const fs::path&, const fs::path&) {},
        [&](app_test::LiveChild& live) {
          ASSERT_TRUE(wait_for_line(server_log, {"Player Sam (", ") connected to team "}, 120.0));
          ASSERT_EQ(::kill(live.pid, signal_number), 0);
          EXPECT_TRUE(wait_for_line(server_log, {"Player Sam (", ") disconnected"}, 10.0));
        });
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.err.find(fmt::format("Received {}: leaving the server, then exiting", name)), std::string::npos)
        << c.err;
    EXPECT_FALSE(wait_for_line(server_log, {"Player Sam (", ") timed out"}, 0.0));
  }
}

TEST(VarlenWindowJoin, AScenarioRunStopsWithTheHashTextWhenTheServersMapDiffersByOneByte) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  const std::string yard = "data/maps/yard/map_baked.glb";
  const Child c = join_hosted(yard, {"--test-scenario", "shoot_target"}, [&](const fs::path&, const fs::path& server) {
    change_one_byte(server / yard);
  });
  EXPECT_EQ(c.status, 1) << c.err;
  EXPECT_NE(c.err.find("FATAL: server reports map sha256 "), std::string::npos) << c.err;
  EXPECT_NE(c.err.find(" but local 'data/maps/yard/map_baked.glb' has sha256 "), std::string::npos) << c.err;
}

// The test room whose map-wide light probe became a local one, the same file on both sides: the
// server plays it, the client's load refuses it.
TEST(VarlenWindowJoin, AMapRunStopsWithTheMapsErrorWhenItsContentIsWrong) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  const tools::ShippedMap* shipped = tools::find_shipped_map("_tests/test_netcode");
  ASSERT_NE(shipped, nullptr);
  std::string text(shipped->text);
  const usize at = text.find("volume hdri_default ");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string_view("volume hdri_default").size(), "volume hdri_soft   ");
  ASSERT_EQ(text.find("hdri_default"), std::string::npos);
  auto description = tools::parse_map_description(text);
  ASSERT_TRUE(description) << description.error().to_string();
  const std::string map = "data/maps/no_probe/map.glb";
  const Child c = join_hosted(map, {"--map", map}, [&](const fs::path& client, const fs::path& server) {
    for (const fs::path& root : {client, server}) {
      fs::create_directories((root / map).parent_path());
      auto glb = tools::write_map_glb_file(*description, root / map);
      ASSERT_TRUE(glb) << glb.error().to_string();
    }
  });
  EXPECT_EQ(c.status, 1) << c.err;
  EXPECT_NE(c.err.find("msg=FATAL: no `hdri_default` marker in map; every map needs exactly one map-wide IBL "
                       "fallback. Add a cube named `hdri_default` somewhere in the .blend."),
            std::string::npos)
      << c.err;
}

}  // namespace
}  // namespace varlen::client::join_fatal_test
