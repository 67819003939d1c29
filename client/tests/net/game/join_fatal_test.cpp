// The real varlen as a child process under the virtual X server: a scenario run that joins a
// server whose map differs by one byte stops with the hash text and status 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "app/app_test_support.hpp"
#include "server/game_server.hpp"
#include "varlen-tools-test/made_data.hpp"
#include "varlen-tools/glb_writer.hpp"

namespace varlen::client::join_fatal_test {
namespace {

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

TEST(VarlenWindowJoin, AScenarioRunStopsWithTheHashTextWhenTheServersMapDiffersByOneByte) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  Workspace w;
  app_test::add_client_data(w.path(), true);
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[320,200]})");

  const fs::path server_root =
      fs::temp_directory_path() / ("varlen-join-server-" + std::to_string(::getpid()));
  fs::remove_all(server_root);
  const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Characters};
  auto written = tools::test::place_data_set(server_root / "data", parts);
  ASSERT_TRUE(written) << (written ? "" : written.error());
  ASSERT_NO_FATAL_FAILURE(change_one_byte(server_root / "data/maps/yard/map_baked.glb"));
  // The server's resources are found under its working directory: its own root while it runs.
  const fs::path client_root = fs::current_path();
  fs::current_path(server_root);
  server::ServerConfig config;
  config.data_root = server_root.string();
  config.map = "data/maps/yard/map_baked.glb";
  config.port = 0;
  config.stats_db_path = (server_root / "stats.sqlite").string();
  config.lookups.lan_probe_targets.clear();
  auto hosted = server::HostedServer::start(std::move(config));
  if (!hosted) fs::current_path(client_root);
  ASSERT_TRUE(hosted) << (hosted ? "" : hosted.error());

  const Child c = app_test::run_child(
      VARLEN_EXECUTABLE,
      {"--test-scenario", "shoot_target", "--server", fmt::format("127.0.0.1:{}", (*hosted)->port()),
       "--exit-after", "60", "--update-url", "https://127.0.0.1:1"},
      w.path());
  (*hosted)->stop();
  fs::current_path(client_root);
  fs::remove_all(server_root);
  EXPECT_EQ(c.status, 1) << c.err;
  EXPECT_NE(c.err.find("FATAL: server reports map sha256 "), std::string::npos) << c.err;
  EXPECT_NE(c.err.find(" but local 'data/maps/yard/map_baked.glb' has sha256 "), std::string::npos) << c.err;
}

}  // namespace
}  // namespace varlen::client::join_fatal_test
