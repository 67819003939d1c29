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
#include "torvu-test/scratch_folder.hpp"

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

// The client data with the maps, and the deploy sounds of the weapons a hosting client's first
// frame in the match can show.
void add_hosting_data(const std::filesystem::path& root);

// A UDP port free on the loopback now, for a server a child process will bind.
torvu::u16 free_udp_port();

// What a client's map load needs beside the map, under the `data` folder: the label font and
// the bomb's sounds, which the beep track is made from (those the build made for its loudness
// table; the other preloaded sounds may be missing).
void add_map_load_extras(const std::filesystem::path& data);

// A fresh folder holding data/ (and whatever the test writes), the working directory while it
// lives.
class Workspace {
 public:
  Workspace();
  const std::filesystem::path& path() const { return folder_.path(); }
  void write(const std::filesystem::path& relative, std::string_view text) const;

 private:
  torvu::test::ScratchWorkingFolder folder_{"varlen-app"};
};

// `import` as the given shell script, first on PATH while this lives.
class StubImport {
 public:
  StubImport(const Workspace& workspace, std::string_view body);
  ~StubImport();

 private:
  std::string previous_;
};

class FakeFrameServer final : public torvu::FrameServer {
 public:
  void set_frame_size(u32, u32) override;
  void clear_back_buffer(torvu::ViewportRect, torvu::Color, torvu::f32, torvu::i32) override;
  void swap_buffers() override;
  torvu::FramePipelineStatistics pipeline_statistics() const override;

 private:
  torvu::FramePipelineStatistics statistics_;
};

class FakeWindow final : public torvu::Window {
 public:
  explicit FakeWindow(torvu::WindowAttributes a);
  torvu::WindowAttributes attributes;
  glm::uvec2 size;
  glm::uvec2 inner_size() const override;
  std::optional<glm::ivec2> outer_position() const override;
  std::string title() const override;
  bool is_resizable() const override;
  bool is_maximized() const override;
  bool is_decorated() const override;
  std::optional<bool> is_visible() const override;
  void request_redraw() override;
  void swap_buffers() override;
  torvu::GlProcAddressLoader gl_proc_address_loader() const override;
  std::string gl_context_version() const override;
};

// Records the attributes of every window made, and makes fake ones.
struct ShellRecord {
  std::vector<torvu::WindowAttributes> windows;
};
std::shared_ptr<torvu::GraphicsServerConstructor> fake_window_maker(std::shared_ptr<ShellRecord> record);

// Resumes (the engine makes the window), waits a few times, then the window is asked to close.
class ScriptedEventLoop final : public torvu::EventLoop, public torvu::ActiveEventLoop {
 public:
  explicit ScriptedEventLoop(usize waits = 3);
  std::vector<torvu::Event> events;
  std::shared_ptr<usize> delivered = std::make_shared<usize>(0);

  std::expected<void, std::string> run(torvu::EventHandler handler) override;
  void set_poll() override;
  void exit() override;
  bool exiting() const override;
  std::expected<std::unique_ptr<torvu::Window>, std::string> create_window(
      const torvu::WindowAttributes&, const torvu::GlContextRequest&) override;

 private:
  bool exit_ = false;
};

// A finished child process of the real executable.
struct Child {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string out, err;
};

// Runs `executable` with `args` in `cwd`; `env` sets (or, with no value, removes) variables of
// the inherited environment, where HOME is `cwd` unless `env` names it. Standard input is closed.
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
