#pragma once

// Shared by the entry's tests: a folder with data/ as the working directory, a window shell of
// plain objects that records what the client asks of it, and child processes of the real
// `varlen` with their output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/window/window.hpp"

namespace varlen::client::app_test {

using torvu::u32;
using torvu::usize;

// Copies what the client's start needs under `root`/data (the soldier and weapon models, the
// HRIR set, the custom shaders, made once per test process by the data generator); with `maps`
// the maps and the map-load extras too.
void add_client_data(const std::filesystem::path& root, bool maps = false);
// Writes these generated sounds under `root`/data: the whole set takes too long to make for
// every test process, and a running client stops on a sound file it cannot load.
void add_client_sounds(const std::filesystem::path& root, std::span<const std::string_view> stems);

// What a client's map load needs beside the map, under the `data` folder: the label font and
// the bomb's sounds, which the beep track is made from (those the build made for its loudness
// table; the other preloaded sounds may be missing).
void add_map_load_extras(const std::filesystem::path& data);

// A fresh folder holding data/ (and whatever the test writes), the working directory while it
// lives.
class Workspace {
 public:
  Workspace() {
    static std::atomic<int> counter{0};
    previous_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() /
            ("varlen-app-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::current_path(root_);
  }
  ~Workspace() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& path() const { return root_; }
  void write(const std::filesystem::path& relative, std::string_view text) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }

 private:
  std::filesystem::path previous_, root_;
};

// `import` as the given shell script, first on PATH while this lives.
class StubImport {
 public:
  StubImport(const Workspace& workspace, std::string_view body) {
    const std::filesystem::path bin = workspace.path() / "bin";
    std::filesystem::create_directories(bin);
    workspace.write("bin/import", "#!/bin/sh\n" + std::string(body) + "\n");
    std::filesystem::permissions(bin / "import", std::filesystem::perms::owner_all);
    previous_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + previous_).c_str(), 1);
  }
  ~StubImport() { ::setenv("PATH", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

class FakeFrameServer final : public torvu::FrameServer {
 public:
  void set_frame_size(u32, u32) override {}
  void clear_back_buffer(torvu::ViewportRect, torvu::Color, torvu::f32, torvu::i32) override {}
  void swap_buffers() override { ++statistics_.frames; }
  torvu::FramePipelineStatistics pipeline_statistics() const override { return statistics_; }

 private:
  torvu::FramePipelineStatistics statistics_;
};

class FakeWindow final : public torvu::Window {
 public:
  explicit FakeWindow(torvu::WindowAttributes a) : attributes(std::move(a)) {
    size = attributes.inner_size.value_or(glm::uvec2(1920, 1080));
  }
  torvu::WindowAttributes attributes;
  glm::uvec2 size;
  glm::uvec2 inner_size() const override { return size; }
  std::optional<glm::ivec2> outer_position() const override { return std::nullopt; }
  std::string title() const override { return attributes.title; }
  bool is_resizable() const override { return attributes.resizable; }
  bool is_maximized() const override { return false; }
  bool is_decorated() const override { return attributes.decorations; }
  std::optional<bool> is_visible() const override { return true; }
  void request_redraw() override {}
  void swap_buffers() override {}
  torvu::GlProcAddressLoader gl_proc_address_loader() const override { return nullptr; }
  std::string gl_context_version() const override { return "3.3"; }
};

// Records the attributes of every window made, and makes fake ones.
struct ShellRecord {
  std::vector<torvu::WindowAttributes> windows;
};
inline std::shared_ptr<torvu::GraphicsServerConstructor> fake_window_maker(
    std::shared_ptr<ShellRecord> record) {
  return std::make_shared<torvu::GraphicsServerConstructor>(
      [record](const torvu::GraphicsContextParams&, torvu::ActiveEventLoop&,
               torvu::WindowAttributes attributes,
               bool) -> std::expected<torvu::WindowAndServer, torvu::RenderError> {
        record->windows.push_back(attributes);
        return torvu::WindowAndServer{std::make_unique<FakeWindow>(std::move(attributes)),
                                      std::make_shared<FakeFrameServer>()};
      });
}

// Resumes (the engine makes the window), waits a few times, then the window is asked to close.
class ScriptedEventLoop final : public torvu::EventLoop, public torvu::ActiveEventLoop {
 public:
  explicit ScriptedEventLoop(usize waits = 3) {
    events.push_back(torvu::Event{torvu::shell_event::Resumed{}});
    for (usize i = 0; i < waits; ++i) events.push_back(torvu::Event{torvu::shell_event::AboutToWait{}});
    events.push_back(torvu::make_window_event(torvu::window_event::CloseRequested{}));
    events.push_back(torvu::Event{torvu::shell_event::AboutToWait{}});  // never reached
  }
  std::vector<torvu::Event> events;
  std::shared_ptr<usize> delivered = std::make_shared<usize>(0);

  std::expected<void, std::string> run(torvu::EventHandler handler) override {
    for (usize i = 0; i < events.size() && !exit_; ++i) {
      handler(events[i], *this);
      ++*delivered;
    }
    return {};
  }
  void set_poll() override {}
  void exit() override { exit_ = true; }
  bool exiting() const override { return exit_; }
  std::expected<std::unique_ptr<torvu::Window>, std::string> create_window(
      const torvu::WindowAttributes&, const torvu::GlContextRequest&) override {
    return std::unexpected(std::string("the scripted loop makes no windows"));
  }

 private:
  bool exit_ = false;
};

// A finished child process of the real executable.
struct Child {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string out, err;
};

// Runs `executable` with `args` in `cwd`; `env` sets (or, with no value, removes) variables of
// the inherited environment. Standard input is closed.
Child run_child(const std::filesystem::path& executable, const std::vector<std::string>& args,
                const std::filesystem::path& cwd,
                const std::map<std::string, std::optional<std::string>>& env = {});

// The same, running while `during` gets the child's pid and reads its standard error as it
// comes; the child is waited for after `during` returns.
struct LiveChild {
  pid_t pid = 0;
  int err_fd = -1;
  int out_fd = -1;
  std::string err;
  std::string out;
  // Reads what has arrived on standard error; true once `needle` is in it (waits up to `seconds`).
  bool wait_for_err(std::string_view needle, double seconds);
  // The same for standard output.
  bool wait_for_out(std::string_view needle, double seconds);
};
Child run_live_child(const std::filesystem::path& executable, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd,
                     const std::map<std::string, std::optional<std::string>>& env,
                     const std::function<void(LiveChild&)>& during);

}  // namespace varlen::client::app_test
