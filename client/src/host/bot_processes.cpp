#include "client/host/bot_processes.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "game/client_id.hpp"
#include "game/log.hpp"
#include "torvu-core/thread_name.hpp"

extern char** environ;

namespace varlen::client {

BotSupervisor::~BotSupervisor() { release(); }

BotSupervisor& BotSupervisor::operator=(BotSupervisor&& other) noexcept {
  if (this != &other) {
    release();
    children_ = std::exchange(other.children_, {});
  }
  return *this;
}

void BotSupervisor::release() {
  // Children are never collected before this, so no id here can belong to another process yet.
  for (pid_t child : children_) ::kill(child, SIGKILL);
  for (pid_t child : children_) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children_.clear();
}

namespace host_map {

std::string bot_name(u32 i) { return fmt::format("Bot_{}", i); }
std::string bot_mac(u32 i) {
  const std::string id = bot_client_id(i);
  const std::string_view tail = std::string_view(id).substr(id.size() - 12);
  std::string mac;
  for (usize p = 0; p < 12; p += 2) {
    if (p > 0) mac += ':';
    mac += tail.substr(p, 2);
  }
  return mac;
}

std::vector<std::string> bot_client_ids(u32 count) {
  std::vector<std::string> ids;
  ids.reserve(count);
  for (u32 i = 1; i <= count; ++i) ids.push_back(bot_client_id(i));
  return ids;
}

std::vector<std::string> bot_arguments(u32 i, u16 port) {
  return {"--background-window",
          "--resolution",
          "200x150",
          "--no-sound",
          "--server",
          fmt::format("127.0.0.1:{}", port),
          "--test-scenario",
          "bot_ai",
          "--name",
          bot_name(i),
          "--client-id",
          bot_client_id(i),
          "--mac",
          bot_mac(i),
          "--money",
          "16000",
          "--exit-after",
          "3600"};
}

namespace {

// Texts and the pointer arrays over them, built before the fork: the child may not allocate.
struct ExecImage {
  std::vector<std::string> texts;
  std::vector<char*> pointers;
  ExecImage(std::vector<std::string> t) : texts(std::move(t)) {
    for (std::string& s : texts) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
  ExecImage(const ExecImage&) = delete;
};

// "NAME=" of a "NAME=value" entry.
std::string_view variable_of(std::string_view entry) { return entry.substr(0, entry.find('=') + 1); }

// The host's environment with the marker, and the bot's defaults where the host set none.
std::vector<std::string> bot_environment() {
  std::vector<std::string> env;
  const std::string_view marker = kHostedBotMarker;
  bool rasteriser_threads_given = false;
  bool log_filter_given = false;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry = *e;
    rasteriser_threads_given |= entry.starts_with(variable_of(kBotRasteriserThreads));
    log_filter_given |= entry.starts_with(variable_of(kBotLogFilter));
    if (!entry.starts_with(variable_of(marker))) env.emplace_back(entry);
  }
  if (!rasteriser_threads_given) env.emplace_back(kBotRasteriserThreads);
  if (!log_filter_given) env.emplace_back(kBotLogFilter);
  env.emplace_back(marker);
  return env;
}

// Only async-signal-safe calls from here to exec: the parent may hold any lock at the fork.
[[noreturn]] void report_and_exit(int pipe_fd, int error) {
  ssize_t ignored = ::write(pipe_fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

// The kernel sends the bot SIGTERM when the host dies, so no bot outlives it.
void install_parent_death_signal(pid_t host, int pipe_fd) {
  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) report_and_exit(pipe_fd, errno);
  // The host died before the request took: no signal will come, so the bot must not start.
  if (::getppid() != host) ::_exit(0);
}

[[noreturn]] void run_bot_child(pid_t host, int pipe_fd, const char* path, char* const* argv,
                                char* const* envp, const sigset_t& unblocked, timespec pause) {
  while ((pause.tv_sec > 0 || pause.tv_nsec > 0) && ::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
  install_parent_death_signal(host, pipe_fd);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &default_action, nullptr);
  ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  // Standard error stays the host's: a bot's warnings and a panic reach the host's log.
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) report_and_exit(pipe_fd, errno);
  if (::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0) report_and_exit(pipe_fd, errno);
  if (null != STDIN_FILENO && null != STDOUT_FILENO) ::close(null);
  // The host's sockets and files stay with the host.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::execve(path, argv, envp);
  report_and_exit(pipe_fd, errno);
}

std::expected<pid_t, std::string> spawn_one(const std::string& path, ExecImage& argv, ExecImage& envp,
                                            const SpawnOptions& options) {
  const pid_t host = ::getpid();
  sigset_t unblocked;
  sigemptyset(&unblocked);
  const auto ms = options.pause_before_death_signal.count();
  const timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    run_bot_child(host, fds[1], path.c_str(), argv.pointers.data(), envp.pointers.data(), unblocked, pause);
  }
  const int fork_error = errno;
  ::close(fds[1]);
  if (child < 0) {
    ::close(fds[0]);
    return std::unexpected(std::string(std::strerror(fork_error)));
  }
  // The pipe closes at exec; anything read before is the child's error.
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(fds[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(fds[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(std::string(std::strerror(error)));
  }
  return child;
}

}  // namespace

std::expected<BotSupervisor, std::string> spawn_bots(u32 count, u16 port,
                                                     const std::filesystem::path& executable,
                                                     const SpawnOptions& options) {
  if (!torvu::is_main_thread())
    return std::unexpected(
        std::string("bots are started from the main thread only: their parent-death signal follows the "
                    "thread that forks"));
  BotSupervisor bots;
  ExecImage envp(bot_environment());
  const std::string path = executable.string();
  for (u32 i = 1; i <= count; ++i) {
    std::vector<std::string> args = bot_arguments(i, port);
    args.insert(args.begin(), path);
    ExecImage argv(std::move(args));
    auto child = spawn_one(path, argv, envp, options);
    if (!child)
      return std::unexpected(fmt::format("failed to spawn bot client {}: {}", bot_name(i), child.error()));
    VLOG_INFO("client::host_map", "[HOST-MAP] Spawned {} (pid {})", bot_name(i), *child);
    bots.add(*child);
  }
  return bots;
}

}  // namespace host_map
}  // namespace varlen::client
