// The settings screen and the crosshair editor on a real SDL window under the virtual X server,
// driven by key events through the game's event hook: a confirmed Borderless mode fills the
// screen, Windowed 1280 × 720 reaches its size, a copied share code is read from the X clipboard
// by a child process, and leaving writes settings.json.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "app/hook_support.hpp"
#include "app/sdl_window_support.hpp"
#include "app/x11_client.hpp"
#include "client/config/crosshair_share_code.hpp"
#include "game/log.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/window/sdl_shell.hpp"

namespace varlen::client {
namespace {

using torvu::KeyCode;
using O = SettingsOption;

// The child's end: what it read from the clipboard, written to a pipe the parent polls.
struct ClipboardReader {
  pid_t pid = -1;
  int fd = -1;
  std::string text;
  bool done = false;

  void start() {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    pid = ::fork();
    if (pid == 0) {
      ::close(ends[0]);
      app_test::X11Client x;
      const std::optional<std::string> got = x ? x.clipboard_text(20.0) : std::nullopt;
      const std::string out = got.value_or("<none>");
      (void)!::write(ends[1], out.data(), out.size());
      ::_exit(0);
    }
    ::close(ends[1]);
    fd = ends[0];
  }
  // True once the child has finished.
  bool poll() {
    if (done) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return false;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<usize>(n));
    ::close(fd);
    done = true;
    return true;
  }
};

TEST(VarlenWindowSettings, DisplayModesTheClipboardAndTheSavedFileOnARealWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  app_test::HookRig r(false, {800, 600});
  game::log::CaptureSink log;
  auto loop = torvu::make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();
  r.open_menu(GameState::SettingsMenu);
  r.game.settings.window_mode = WindowMode::Windowed;
  r.game.settings.resolution = {1920, 1080};

  torvu::Window* window = nullptr;
  std::optional<glm::uvec2> screen;
  ClipboardReader reader;
  std::string failure;
  usize step = 0, waited = 0;
  const auto press = [&](KeyCode k) {
    r.key(k, true);
    r.key(k, false);
  };
  const auto select = [&](O option) { r.game.menu.settings_selection = option; };
  const auto reached = [&](std::string_view line) {
    for (const std::string& m : log.messages(game::log::Level::Info, "client::ui::main_menu"))
      if (m == line) return true;
    return false;
  };
  // One scripted step per turn of the loop; a step that waits returns false.
  const std::vector<std::function<bool()>> script = {
      [&] {
        select(O::WindowMode);
        press(KeyCode::ArrowRight);  // Borderless, waiting for confirmation
        press(KeyCode::Enter);
        return true;
      },
      [&] { return screen && window->inner_size() == *screen; },
      [&] {
        select(O::WindowMode);
        press(KeyCode::ArrowLeft);  // Windowed
        select(O::Resolution);
        for (int k = 0; k < 3; ++k) press(KeyCode::ArrowLeft);  // 1600x900, 1366x768, 1280x720
        press(KeyCode::Enter);
        return true;
      },
      [&] { return reached("Windowed resize reached target 1280x720 (physical)"); },
      [&] {
        select(O::CrosshairEditor);
        press(KeyCode::Enter);
        for (int k = 0; k < 24; ++k) press(KeyCode::ArrowDown);  // Copy share code
        press(KeyCode::Enter);
        return true;
      },
      // The copy lands on a later update; asked before it, the X server answers at once that
      // the clipboard has no owner.
      [&] {
        if (!r.game.menu.crosshair_editor_message.starts_with("Copied: ")) return false;
        reader.start();
        return true;
      },
      [&] { return reader.poll(); },
      [&] {
        press(KeyCode::Escape);  // the editor, saving
        press(KeyCode::Escape);  // the settings screen, saving
        return true;
      },
  };
  auto handler = [&](const torvu::Event&, torvu::ActiveEventLoop& active) {
    active.set_poll();
    if (window == nullptr) {
      window = app_test::open_engine_window(active, r.e, {800, 600}, "VarLen settings", failure);
      if (window == nullptr) return;
      const std::vector<torvu::MonitorHandle> monitors = window->available_monitors();
      if (!monitors.empty() && monitors.front().size) screen = monitors.front().size;
      return;
    }
    // Leaving the settings ends the script before the main page would want its home scene.
    if (step == script.size()) return active.exit();
    auto context = r.e.context();
    r.game.update_menu_state_and_display(context);
    if (script[step]()) {
      ++step;
      waited = 0;
    } else if (++waited > 20000) {
      failure = "step " + std::to_string(step) + " never finished";
      active.exit();
    }
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_EQ(failure, "");
  EXPECT_TRUE(reached("Windowed resize reached target 1280x720 (physical)"));
  const std::string code = crosshair::encode_share_code(r.game.settings.crosshair.default_);
  EXPECT_EQ(r.game.menu.crosshair_editor_message, "Copied: " + code);
  EXPECT_EQ(reader.text, code);
  EXPECT_EQ(r.game.game_state, GameState::MainMenu);
  EXPECT_EQ(r.game.settings.resolution, (Size{1280, 720}));
  EXPECT_EQ(GameSettings::load(), r.game.settings);
}

}  // namespace
}  // namespace varlen::client
