/*
 * Runs a client as a child process in a process group of its own, gathers what it prints and ends
 * it on a deadline, a missed join or a finished script; it also starts the X servers clients draw
 * on. run_child prepares everything the child needs, forks, then loops on one thread over
 * deadlines, the exit status and both pipes. The caller's callbacks run inside that loop, so a
 * slow one delays the deadlines. Failures come back as a ChildRun with status 127 and a text in
 * err, or as pid -1 for an X server.
 */
#include "scenario_driver/child_process.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace varlen::scenario_driver {

namespace {

using Clock = std::chrono::steady_clock;

// Does one read of up to 64 KiB. End of file or a real error closes the descriptor and sets it to
// -1, which run_child's loop takes as "this pipe is finished"; EINTR and EAGAIN leave it open for
// the next round.
void read_some(int& fd, std::string& into) {
  std::array<char, 65536> buf;
  const ssize_t n = ::read(fd, buf.data(), buf.size());
  if (n > 0) {
    into.append(buf.data(), static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    ::close(fd);
    fd = -1;
  }
}

// Texts and the pointer arrays over them, built before the fork: the driver has threads, so
// the child may take no lock one of them held (an allocation may wait forever).
struct ExecImage {
  std::vector<std::string> texts;
  std::vector<char*> pointers;
  explicit ExecImage(std::vector<std::string> t) : texts(std::move(t)) {
    // The pointers reach into the strings' own storage, so `texts` must not change from here on.
    for (std::string& text : texts) pointers.push_back(text.data());
    // execve finds the end of both arrays by this null.
    pointers.push_back(nullptr);
  }
  // A copy's pointers would still aim at the source's strings. Deleting the copy also keeps the
  // compiler from supplying a move.
  ExecImage(const ExecImage&) = delete;
};

// The driver's environment with the child's own variables set over it.
std::vector<std::string> child_environment(const ChildSpec& spec) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    bool overridden = false;
    // Whole names are compared: a HOME in the spec drops the inherited HOME=... but keeps
    // HOMEDIR=...
    for (const auto& [key, value] : spec.env) overridden |= name == key;
    if (!overridden) env.emplace_back(entry);
  }
  for (const auto& [key, value] : spec.env) env.push_back(key + "=" + value);
  return env;
}

}  // namespace

ChildRun run_child(const ChildSpec& spec) {
  ChildRun run;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    run.err = std::string("cannot make pipes: ") + std::strerror(errno);
    run.end.exit_status = 127;
    return run;
  }
  ExecImage argv(spec.argv);
  ExecImage envp(child_environment(spec));
  const std::string cwd = spec.cwd.string();
  const std::string cannot_enter = "cannot enter " + cwd + ": ";
  const std::string cannot_start = "cannot start " + spec.argv.front() + ": ";
  rlimit core{};
  const bool raise_core = spec.keep_core && ::getrlimit(RLIMIT_CORE, &core) == 0;
  // Lifts the soft limit to the hard one, which needs no privilege. It is applied in the child
  // alone, so the driver's own limit stays.
  core.rlim_cur = core.rlim_max;
  const Clock::time_point started = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec; strerror's texts are static.
    const auto fail = [](const std::string& what) {
      // Taken before the writes below, which may change errno. It is null for an unknown error
      // number.
      const char* reason = ::strerrordesc_np(errno);
      (void)!::write(STDERR_FILENO, what.data(), what.size());
      if (reason != nullptr) (void)!::write(STDERR_FILENO, reason, std::strlen(reason));
      (void)!::write(STDERR_FILENO, "\n", 1);
      ::_exit(127);
    };
    ::setpgid(0, 0);
    if (raise_core) ::setrlimit(RLIMIT_CORE, &core);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    // The folder changes before execve, so a relative program path would be looked up from `cwd`;
    // main makes its path absolute for this.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) fail(cannot_enter);
    ::execve(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
    fail(cannot_start);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    run.err = std::string("cannot fork: ") + std::strerror(errno);
    run.end.exit_status = 127;
    return run;
  }
  ::setpgid(pid, pid);  // both sides set it, so that no signal can come before it exists
  int fds[2] = {out_pipe[0], err_pipe[0]};
  std::optional<int> wait_status;
  std::optional<Clock::time_point> term_sent;
  bool killed = false;
  // Without a predicate or a positive window the child counts as joined from the start, and
  // late_to_join can never hold.
  bool joined = !spec.joined || spec.join_within.count() <= 0;
  // Goes on until both pipes are closed and the leader is reaped, so output still in the pipes
  // after its exit is kept.
  while (fds[0] >= 0 || fds[1] >= 0 || !wait_status) {
    const Clock::time_point now = Clock::now();
    const bool late_to_join = !joined && now - started >= spec.join_within;
    if (!term_sent && (now - started >= spec.limit || late_to_join)) {
      ::kill(-pid, SIGTERM);
      term_sent = now;
      run.end.timed_out = true;
      // Set along with timed_out, so that play_run can tell a client that never got in, which it
      // starts again, from one that used up its limit.
      run.end.never_joined = late_to_join;
    }
    // Counts from whichever SIGTERM came first, the one for a finished script included: with a 60
    // s limit and a 5 s grace, SIGKILL follows at 65 s.
    if (term_sent && !killed && now - *term_sent >= spec.kill_grace) {
      ::kill(-pid, SIGKILL);
      killed = true;
    }
    if (!wait_status) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        wait_status = status;
        // Whatever the leader left running goes with it, and its pipes close.
        ::kill(-pid, SIGKILL);
      }
    }
    pollfd polls[2];
    nfds_t n = 0;
    for (int fd : fds)
      if (fd >= 0) polls[n++] = {fd, POLLIN, 0};
    if (n == 0) {
      // With both pipes closed there is nothing to poll, and without this pause the loop would
      // spin until the leader exits.
      if (!wait_status) ::usleep(2000);
      continue;
    }
    // The 20 ms timeout bounds how late a silent child's exit or deadline is noticed.
    if (::poll(polls, n, 20) > 0) {
      for (nfds_t i = 0; i < n; ++i) {
        if ((polls[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        // A reference, so that read_some's -1 lands in `fds` and the closed pipe is not polled
        // again.
        int& fd = polls[i].fd == fds[0] ? fds[0] : fds[1];
        const bool is_out = &fd == &fds[0];
        const std::size_t before = run.out.size();
        read_some(fd, is_out ? run.out : run.err);
        // Gets the whole text so far on every read, end of file included, so a callback sees the
        // same line repeatedly; play_run's guards itself with a flag.
        if (!is_out && spec.on_err) spec.on_err(run.err);
        if (!is_out && !joined) joined = spec.joined(run.err);
        // The size check skips reads that brought nothing, and term_sent keeps a child already
        // being stopped from counting as done.
        if (is_out && spec.done && !term_sent && run.out.size() > before && spec.done(run.out)) {
          ::kill(-pid, SIGTERM);
          term_sent = Clock::now();
          run.end.stopped_when_done = true;
        }
      }
    }
  }
  ::kill(-pid, SIGKILL);
  // A child ended by a signal has no exit status, so the field keeps its initial value.
  if (WIFEXITED(*wait_status)) run.end.exit_status = WEXITSTATUS(*wait_status);
  run.wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  return run;
}

// An X server of the driver's own, without TCP, on a display it picks itself and writes down
// once it is ready: runs side by side never reach for the same number.
pid_t start_own_xvfb(std::string& display) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ready[1], 3);  // dup2 leaves the copy open across exec
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x720x24", nullptr);
    ::_exit(127);
  }
  ::close(ready[1]);
  if (pid < 0) {
    ::close(ready[0]);
    return -1;
  }
  std::string number;
  pollfd wait_for{ready[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // Waits in slices of 100 ms, so that the deadline is looked at even when nothing arrives.
    if (::poll(&wait_for, 1, 100) <= 0) continue;
    char buf[32];
    const ssize_t n = ::read(ready[0], buf, sizeof buf);
    if (n <= 0) break;  // it ended without a display
    number.append(buf, static_cast<std::size_t>(n));
  }
  ::close(ready[0]);
  unsigned n = 0;
  // Parsing stops at the newline: "7\n" gives 7 and the display ":7". Empty text fails here, and
  // the server is killed and reaped.
  if (std::from_chars(number.data(), number.data() + number.size(), n).ec != std::errc{}) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  display = fmt::format(":{}", n);
  return pid;
}

OwnXServer::OwnXServer() {
  pid_ = start_own_xvfb(display_);
  // An empty display is how the caller learns of the failure; play_run then falls back to the
  // shared one.
  if (pid_ < 0) display_.clear();
}

OwnXServer::~OwnXServer() {
  // The guard matters: kill with -1 would signal every process the driver has permission to
  // signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace varlen::scenario_driver
