// Debug screenshots through the game record: a stub `import` first on PATH in place of ImageMagick's.
#include "client/map/game/screenshot_capture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/app_test_support.hpp"
#include "app/game_fixture.hpp"
#include "client/app/game_map_stages.hpp"
#include "client/app/game_struct.hpp"
#include "game/log.hpp"

namespace varlen::client::screenshot_capture_test {
namespace {

using game::log::CaptureSink;
using game::log::Level;
using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string, so a missing state file shows up as a failed
// comparison with the expected text, not as an exception.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first line of the screenshot target that contains `part`, within five seconds.
std::optional<CaptureSink::Line> line_with(const CaptureSink& sink, std::string_view part) {
  // 500 rounds of 10 ms make the five seconds. Polling is needed because the result of an import
  // can be logged after capture_screenshot has returned.
  for (int i = 0; i < 500; ++i) {
    for (const CaptureSink::Line& line : sink.lines())
      if (line.target == "client::game_misc" && line.message.find(part) != std::string::npos) return line;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

struct Shots {
  app_test::Workspace workspace;
  app_test::HeadlessEngine engine;
  Game game;
  // Sets a value behind almost every line of the expected state text. The two spawn lists differ
  // in length, 2 and 5, so swapped teams would change the text.
  Shots() {
    game.config.debug_output_dir = "out/debug";
    game.config.player_name = "Dev";
    game.frame_stats.frame_count = 42;
    game.prediction.elapsed_time = 1.5f;
    game.player.state.position = game::WorldPos(1.0f, -3.25f, 0.5f);
    game.player.state.yaw = 0.5f;
    game.player.state.pitch = -0.25f;
    game.player.state.health = game::Hp(37.5f);
    game.map_scene.spawns_red.resize(2);
    game.map_scene.spawns_blue.resize(5);
  }
  // Without this call the engine has no graphics context to hand to shoot(). Passing nullopt gives
  // a window that has no X11 id.
  app_test::RecordingWindow& window(std::optional<u64> x11 = 0x2a00007) {
    auto& w = engine.with_window();
    w.x11_id = x11;
    return w;
  }
  std::optional<std::string> shoot(std::optional<std::string> label = std::nullopt) {
    return game.capture_screenshot(engine.engine.graphics_context, std::move(label));
  }
  // Waits for the picture's thread to finish.
  void wait_idle() const {
    // Gives up silently after about five seconds. Call it before the next shoot() that must take a
    // picture: a call made while the flag is still set is skipped, and the saved line in the log
    // does not prove that the flag has been cleared.
    for (int i = 0; i < 500 && game.screenshot_in_flight->load(); ++i) std::this_thread::sleep_for(10ms);
  }
};

constexpr std::string_view kEightLines =
    "Frame: 42\nTime: 1.50s\nPosition: WorldPos([[1.0, -3.25, 0.5]])\nYaw: 0.50 Pitch: -0.25\nHealth: 37.5\n"
    "Remote players: 0\nRed spawns: 2\nBlue spawns: 5\n";

TEST(Screenshots, EachCallNamesItsPictureAndStateFileByItsNumber) {
  Shots s;
  // The fourth argument of import is the output path, so the stub creates the picture file there.
  app_test::StubImport stub(s.workspace, "echo picture > \"$4\"");
  s.window();
  CaptureSink log;
  // The number is padded to four digits, so 11 becomes 0011. Without a label the player name ends
  // the file name and the call returns nullopt.
  s.game.screenshots.screenshot_count = 11;
  EXPECT_EQ(s.shoot(), std::nullopt);
  EXPECT_EQ(read_text("out/debug/state_0011_Dev.txt"), kEightLines);
  ASSERT_TRUE(line_with(log, "Screenshot saved: out/debug/screenshot_0011_Dev.png"));
  EXPECT_TRUE(std::filesystem::exists("out/debug/screenshot_0011_Dev.png"));
  s.wait_idle();

  // Four digits are a minimum width: 9999 is followed by 10000, with no wrap or cut, and the
  // counter ends at 10001.
  s.game.screenshots.screenshot_count = 9999;
  EXPECT_EQ(s.shoot("round_end"), "out/debug/screenshot_9999_round_end.png");
  s.wait_idle();
  EXPECT_EQ(s.shoot("round_end"), "out/debug/screenshot_10000_round_end.png");
  EXPECT_EQ(s.game.screenshots.screenshot_count, 10001u);
  EXPECT_TRUE(std::filesystem::exists("out/debug/state_10000_round_end.txt"));
  s.wait_idle();

  // The first remote sample adds the ninth line.
  s.game.remote_samples.scratch_remote_samples.push_back({PlayerId(7), {}, {}, std::nullopt, 12.3f, 0.3f, -3.5f, true});
  // The last floats of the sample are body yaw, aim pitch and aim yaw, while the text prints aim
  // yaw before pitch: 0.3 appears as 0.30 and -3.5 stays in degrees.
  EXPECT_EQ(screenshot_state_text(s.game),
            std::string(kEightLines) + "RemotePose: id=7 body_yaw_deg=12.3 aim_yaw_deg=-3.5 aim_pitch_rad=0.30 crouch=true\n");
}

TEST(Screenshots, WhatImportDidIsLoggedAndTheStateFileIsWrittenAnyway) {
  struct Case {
    const char* script;  // none: no `import` on PATH
    std::optional<u64> x11;
    Level level;
    std::string message;
  };
  // The second script exits with 9 unless the third argument is 44040199, which is 0x2a00007 in
  // decimal, so a saved picture also proves how the window id is passed. The first expects the
  // error output of import to be logged with its line break.
  const Case cases[] = {
      {"echo \"import: unable to read X window image\" >&2; exit 1", 0x2a00007, Level::Error,
       "import failed: import: unable to read X window image\n"},
      {"[ \"$3\" = 44040199 ] || exit 9; echo ok > \"$4\"", 0x2a00007, Level::Info,
       "Screenshot saved: out/debug/screenshot_0000_Dev.png"},
      {nullptr, 0x2a00007, Level::Error, "Failed to run import: No such file or directory"},
      {"exit 0", std::nullopt, Level::Error, "Could not get window handle for screenshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Shots s;
    std::optional<app_test::StubImport> stub;
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (c.script) stub.emplace(s.workspace, c.script);
    else ::setenv("PATH", (s.workspace.path() / "nothing").c_str(), 1);
    s.window(c.x11);
    CaptureSink log;
    s.shoot();
    // Put back before the assertions, since a failing ASSERT_TRUE leaves the test at once and
    // later tests would run without a usable PATH.
    if (!c.script) ::setenv("PATH", path.c_str(), 1);
    const auto line = line_with(log, c.message);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, c.level);
    EXPECT_EQ(line->message, c.message);
    EXPECT_EQ(read_text("out/debug/state_0000_Dev.txt"), kEightLines);
    EXPECT_EQ(s.game.screenshots.screenshot_count, 1u);
    s.wait_idle();
  }
}

TEST(Screenshots, WithoutAGraphicsContextNothingIsWrittenButTheNumberIsUsed) {
  Shots s;
  // No window was made, so there is no graphics context. The labelled path is returned even though
  // no picture is taken.
  EXPECT_EQ(s.shoot("menu"), "out/debug/screenshot_0000_menu.png");
  EXPECT_EQ(s.game.screenshots.screenshot_count, 1u);
  EXPECT_TRUE(std::filesystem::is_empty("out/debug"));
}

// At a very short interval every frame would start an `import` and a thread.
TEST(Screenshots, OnePictureIsInFlightAtMost) {
  Shots s;
  // The one-second sleep keeps the first import running while the second shoot() is made.
  app_test::StubImport stub(s.workspace, "sleep 1; echo ok > \"$4\"");
  s.window();
  CaptureSink log;
  s.shoot();
  s.shoot();
  EXPECT_TRUE(line_with(log, "Screenshot skipped: previous import still running"));
  // The skipped call still writes its state file and uses up number 1, which is why the third call
  // saves picture 0002.
  EXPECT_EQ(read_text("out/debug/state_0001_Dev.txt"), kEightLines);
  ASSERT_TRUE(line_with(log, "Screenshot saved: out/debug/screenshot_0000_Dev.png"));
  s.wait_idle();
  EXPECT_FALSE(std::filesystem::exists("out/debug/screenshot_0001_Dev.png"));
  s.shoot();
  EXPECT_TRUE(line_with(log, "Screenshot saved: out/debug/screenshot_0002_Dev.png"));
  s.wait_idle();
}

}  // namespace
}  // namespace varlen::client::screenshot_capture_test
