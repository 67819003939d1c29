/*
 * Runs programs as child processes with their output captured, fills folders with the data they
 * need, and provides a fake window, frame server and event loop for code run inside the test
 * process. A child is spawned with two pipes; a callback may wait for text while it runs, and then
 * both pipes are read to their ends and the child is reaped. What the callback's waits read stays
 * in the live child's buffers, and the final read adds to it. Game data is generated once per
 * process and copied into each folder that asks for it.
 */
#include "app_test_support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "audio/map_ambience_support.hpp"
#include "game/protocol/network_socket.hpp"
#include "varlen-tools-test/made_data.hpp"
#include "varlen-tools/sounds.hpp"

extern char** environ;

namespace varlen::client::app_test {

namespace {

// HOME is the child's folder unless the test names one: a game that hosts keeps its statistics
// there, and nothing a test starts writes into the home of whoever runs the tests.
std::vector<std::string> child_environment(const std::map<std::string, std::optional<std::string>>& env,
                                           const std::filesystem::path& cwd) {
  std::map<std::string, std::optional<std::string>> set = env;
  // try_emplace leaves a HOME named by the test alone, even one without a value. The path is made
  // absolute because the child starts in `cwd`, where a relative one would point elsewhere.
  set.try_emplace("HOME", std::filesystem::absolute(cwd).string());
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!set.contains(name)) out.push_back(entry);
  }
  // A name without a value was skipped in the inherited entries and is not added here, which is
  // how a test unsets a variable.
  for (const auto& [name, value] : set)
    if (value) out.push_back(name + "=" + *value);
  return out;
}

// Ends at end of file or at an error other than an interrupted call, which is retried.
void drain(int fd, std::string& into) {
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<usize>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

// Reads `fd` into `into` until `needle` is in it, for at most `seconds`.
// Reads both pipes while it waits for `needle` in `into`'s: a child that fills the pipe not
// waited on would block in its write.
bool wait_for_text(LiveChild& live, bool on_err, std::string_view needle, double seconds) {
  // A reference, so text appended below is seen by the next search. Output from earlier waits
  // counts too: a needle already there returns true at once.
  const std::string& into = on_err ? live.err : live.out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // In these arrays index 0 is standard error and 1 is standard output.
  bool closed[2] = {false, false};
  while (into.find(needle) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{live.err_fd, POLLIN, 0}, {live.out_fd, POLLIN, 0}};
    // poll skips negative descriptors. Without this, a pipe at its end would make each poll return
    // at once and the loop would spin.
    for (int i = 0; i < 2; ++i)
      if (closed[i]) fds[i].fd = -1;
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n == 0) closed[i] = true;
      if (n > 0) (i == 0 ? live.err : live.out).append(buffer, static_cast<usize>(n));
    }
    // Only the end of the watched pipe stops the wait early; the other one may close first.
    if (closed[on_err ? 0 : 1]) return into.find(needle) != std::string::npos;  // the child is gone
  }
  return true;
}

// The generated parts, once per process, in a folder removed at exit.
const std::filesystem::path& generated_data(bool maps) {
  // The sets without and with maps have separate flags and folders, so a test that needs no maps
  // does not wait for them to be made.
  static std::once_flag once[2];
  static std::filesystem::path roots[2];
  std::call_once(once[maps ? 1 : 0], [maps] {
    std::filesystem::path& root = roots[maps ? 1 : 0];
    // The process id keeps test processes running at the same time out of each other's folders.
    root = std::filesystem::temp_directory_path() /
           ("varlen-app-data-" + std::to_string(::getpid()) + (maps ? "-maps" : ""));
    std::vector<tools::DataPart> parts = {tools::DataPart::Characters, tools::DataPart::Weapons,
                                          tools::DataPart::Hrir, tools::DataPart::Shaders};
    if (maps) parts.push_back(tools::DataPart::Maps);
    auto written = tools::test::place_data_set(root / "data", parts);
    // A failure here marks the test as failed but does not throw, so the flag is still set and
    // later callers get the same folder without another attempt.
    EXPECT_TRUE(written) << (written ? "" : written.error());
    if (maps) audio_test::add_map_ambience(root / "data");
    if (maps) add_map_load_extras(root / "data");
    // Shared by both sets; the first one registers the handler, which sees a set added later
    // because it reads the list at exit. The list is constructed before the handler is registered,
    // so it is destroyed only after the handler has run.
    static std::vector<std::filesystem::path> to_remove;
    to_remove.push_back(root);
    if (to_remove.size() == 1)
      std::atexit([] {
        std::error_code ec;
        for (const auto& r : to_remove) std::filesystem::remove_all(r, ec);
      });
  });
  return roots[maps ? 1 : 0];
}

}  // namespace

void add_map_load_extras(const std::filesystem::path& data) {
  const tools::DataPart fonts[] = {tools::DataPart::Fonts};
  auto written = tools::write_data_set(data, fonts);
  EXPECT_TRUE(written) << (written ? "" : written.error());
  // Copied: the resource registry skips links that leave the data folder.
  std::error_code ec;
  // Bomb sounds already in the folder are left as they are.
  if (!std::filesystem::exists(data / "sounds/bomb", ec)) {
    std::filesystem::create_directories(data / "sounds");
    std::filesystem::copy(std::filesystem::path(VARLEN_LOUDNESS_DATA) / "sounds/bomb", data / "sounds/bomb",
                          std::filesystem::copy_options::recursive);
  }
}

// The first call for a set generates it; later ones only copy. Each root gets its own files, so a
// test can change them without touching the shared set. Files of the same name are replaced and
// others stay.
void add_client_data(const std::filesystem::path& root, bool maps) {
  std::filesystem::copy(
      generated_data(maps) / "data", root / "data",
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

void add_client_sounds(const std::filesystem::path& root, std::span<const std::string_view> stems) {
  for (const std::string_view stem : stems) {
    // Uncalibrated: the loudness does not matter here, and calibrating takes seconds a file.
    auto bytes = tools::encode_vorbis(tools::synthesize_sound(stem), 1);
    // A failed assertion returns from this function only: the remaining stems are not written, and
    // the caller goes on.
    ASSERT_TRUE(bytes) << stem << ": " << (bytes ? "" : bytes.error());
    const std::filesystem::path path = root / "data" / tools::sound_path(stem);
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next stem.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                static_cast<std::streamsize>(bytes->size()));
  }
}

void add_hosting_data(const std::filesystem::path& root) {
  add_client_data(root, true);
  constexpr std::string_view kDeploySounds[] = {"elite_deploy", "de_deploy", "m4a1_deploy", "awp_deploy",
                                                "knife_deploy1"};
  add_client_sounds(root, kDeploySounds);
}

torvu::u16 free_udp_port() {
  // Bound and let go: the port is free until something else on the machine takes it.
  auto probe = game::protocol::NetworkSocket::bind("127.0.0.1:0");
  EXPECT_TRUE(probe) << (probe ? "" : probe.error().to_string());
  // A failed bind marks the test as failed and gives port 0.
  return probe ? probe->local_address().port() : 0;
}

bool LiveChild::wait_for_err(std::string_view needle, double seconds) {
  return wait_for_text(*this, true, needle, seconds);
}

bool LiveChild::wait_for_out(std::string_view needle, double seconds) {
  return wait_for_text(*this, false, needle, seconds);
}

// Spawns the child, calls `during` while it may still be running, collects the rest of its output
// and reaps it. If the pipes cannot be made the result is a default Child; if the spawn fails,
// `err` holds the reason and `during` is not called.
Child run_live_child(const std::filesystem::path& executable, const std::vector<std::string>& args,
                     const std::filesystem::path& cwd,
                     const std::map<std::string, std::optional<std::string>>& env,
                     const std::function<void(LiveChild&)>& during) {
  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the original descriptors out of the program that is started; the dup2
  // copies at 1 and 2 do not have the flag and stay open.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  // File actions run in the child before exec, so the parent's folder does not change and a
  // relative `executable` is looked up from `cwd`.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> argv_text{executable.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These are pointers into the strings, so the text vectors must be complete before this loop and
  // outlive the spawn. The same holds for the environment below.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = child_environment(env, cwd);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
  // The parent's write ends are closed next: while it held one, its reads would never reach end of
  // file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  Child child;
  // posix_spawn returns the error number itself, so that value, not errno, goes to strerror.
  if (spawned != 0) {
    child.err = std::strerror(spawned);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return child;
  }
  LiveChild live{pid, err_pipe[0], out_pipe[0], {}, {}};
  if (during) during(live);
  // Read both pipes to their ends, so that a chatty child never blocks on a full pipe.
  std::string out = std::move(live.out);
  // Here index 0 is standard output and 1 is standard error, the reverse of wait_for_text.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  // A child that does not end by itself (a failed check left its window open) is killed, so the
  // test fails instead of waiting for it for ever. Generous: a software renderer on a busy machine
  // draws the home scene at a few frames a second, and a slow frame advances the client's clock by
  // a fraction of its length, so "--exit-after 4" may take most of a minute.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  bool killed = false;
  while (open_fds > 0) {
    const auto now = std::chrono::steady_clock::now();
    // The first deadline kills the child and allows 5 s more for the pipes to reach their ends;
    // the second one leaves the loop.
    if (now >= deadline) {
      if (killed) break;
      ::kill(pid, SIGKILL);
      killed = true;
      deadline = now + std::chrono::seconds(5);
      continue;
    }
    // Returns at least once a second, so the deadline is checked even when the child is silent.
    const int ready = ::poll(fds, 2, 1000);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts as well: a closed pipe with nothing left may report only that, and the
      // read returning 0 is what takes it out of the poll.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out : live.err).append(buffer, static_cast<usize>(n));
      } else {
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  drain(out_pipe[0], out);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit codes run from 0 to 255, so -1 marks a child that a signal ended.
  child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  child.out = std::move(out);
  child.err = std::move(live.err);
  if (killed) child.err += "\n[test] the child was still running 60 s after the checks and was killed\n";
  return child;
}

Child run_child(const std::filesystem::path& executable, const std::vector<std::string>& args,
                const std::filesystem::path& cwd,
                const std::map<std::string, std::optional<std::string>>& env) {
  return run_live_child(executable, args, cwd, env, {});
}

Workspace::Workspace() { std::filesystem::create_directories(path() / "data"); }

// Makes missing parent folders and replaces a file that is already there.
void Workspace::write(const std::filesystem::path& relative, std::string_view text) const {
  std::filesystem::create_directories((path() / relative).parent_path());
  std::ofstream(path() / relative, std::ios::binary) << text;
}

// Puts a shell script named `import` first in PATH until destruction, so lookups of that name find
// it before others. PATH belongs to the whole process, and children inherit it unless their test
// sets it. Nested stubs must end in reverse order, since each restores the value it found.
StubImport::StubImport(const Workspace& workspace, std::string_view body) {
  const std::filesystem::path bin = workspace.path() / "bin";
  std::filesystem::create_directories(bin);
  workspace.write("bin/import", "#!/bin/sh\n" + std::string(body) + "\n");
  // A file made by a stream has no execute permission, and without it the script could not be run.
  std::filesystem::permissions(bin / "import", std::filesystem::perms::owner_all);
  previous_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + previous_).c_str(), 1);
}

StubImport::~StubImport() { ::setenv("PATH", previous_.c_str(), 1); }

void FakeFrameServer::set_frame_size(u32, u32) {}
void FakeFrameServer::clear_back_buffer(torvu::ViewportRect, torvu::Color, torvu::f32, torvu::i32) {}
// Draws nothing; the count is what pipeline_statistics reports.
void FakeFrameServer::swap_buffers() { ++statistics_.frames; }
torvu::FramePipelineStatistics FakeFrameServer::pipeline_statistics() const { return statistics_; }

FakeWindow::FakeWindow(torvu::WindowAttributes a) : attributes(std::move(a)) {
  // Reads the member because `a` has been moved from. Without a requested size the window is 1920
  // by 1080.
  size = attributes.inner_size.value_or(glm::uvec2(1920, 1080));
}
glm::uvec2 FakeWindow::inner_size() const { return size; }
std::optional<glm::ivec2> FakeWindow::outer_position() const { return std::nullopt; }
std::string FakeWindow::title() const { return attributes.title; }
bool FakeWindow::is_resizable() const { return attributes.resizable; }
bool FakeWindow::is_maximized() const { return false; }
bool FakeWindow::is_decorated() const { return attributes.decorations; }
std::optional<bool> FakeWindow::is_visible() const { return true; }
void FakeWindow::request_redraw() {}
void FakeWindow::swap_buffers() {}
torvu::GlProcAddressLoader FakeWindow::gl_proc_address_loader() const { return nullptr; }
std::string FakeWindow::gl_context_version() const { return "3.3"; }

// The lambda shares ownership of the record, so it lives at least as long as the maker. The event
// loop passed in is not used.
std::shared_ptr<torvu::GraphicsServerConstructor> fake_window_maker(std::shared_ptr<ShellRecord> record) {
  return std::make_shared<torvu::GraphicsServerConstructor>(
      [record](const torvu::GraphicsContextParams&, torvu::ActiveEventLoop&, torvu::WindowAttributes attributes,
               bool) -> std::expected<torvu::WindowAndServer, torvu::RenderError> {
        // Recorded before the attributes are moved into the window.
        record->windows.push_back(attributes);
        return torvu::WindowAndServer{std::make_unique<FakeWindow>(std::move(attributes)),
                                      std::make_shared<FakeFrameServer>()};
      });
}

// With `waits` = 3 the list holds 6 events: the resume, three waits, the close request and a final
// wait. A handler that exits on the close request receives 5 of them.
ScriptedEventLoop::ScriptedEventLoop(usize waits) {
  events.push_back(torvu::Event{torvu::shell_event::Resumed{}});
  for (usize i = 0; i < waits; ++i) events.push_back(torvu::Event{torvu::shell_event::AboutToWait{}});
  events.push_back(torvu::make_window_event(torvu::window_event::CloseRequested{}));
  events.push_back(torvu::Event{torvu::shell_event::AboutToWait{}});  // never reached
}

std::expected<void, std::string> ScriptedEventLoop::run(torvu::EventHandler handler) {
  // The exit flag is checked before each event, so the one during which the handler calls exit()
  // is still counted as delivered.
  for (usize i = 0; i < events.size() && !exit_; ++i) {
    handler(events[i], *this);
    ++*delivered;
  }
  return {};
}
void ScriptedEventLoop::set_poll() {}
void ScriptedEventLoop::exit() { exit_ = true; }
bool ScriptedEventLoop::exiting() const { return exit_; }
// Gives an error, not a window; fake_window_maker builds its windows without calling this.
std::expected<std::unique_ptr<torvu::Window>, std::string> ScriptedEventLoop::create_window(
    const torvu::WindowAttributes&, const torvu::GlContextRequest&) {
  return std::unexpected(std::string("the scripted loop makes no windows"));
}

}  // namespace varlen::client::app_test
