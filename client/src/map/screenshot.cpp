/*
 * Takes a screenshot by running the external `import` program on a window and reporting the
 * outcome in the log. spawn_import starts the child with its stderr on a pipe and returns the pid
 * and the read end; watch_import hands both to a detached thread that drains the pipe, reaps the
 * child and then lowers the in-flight flag. A started child must go on to watch_import, or the
 * descriptor stays open and the process remains a zombie.
 */
#include "client/map/screenshot.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "game/log.hpp"
#include "torvu-core/thread_name.hpp"

extern char** environ;

namespace varlen::client::screenshot {

namespace screenshot_cpp {

constexpr const char* kTarget = "client::game_misc";

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    // Plain char may be signed, and a byte of 0x80 or more would then be negative and pass the
    // one-byte test.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80             ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 0;
    bool ok = len != 0 && i + len <= s.size();
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    // Smallest code point allowed for each length, which rejects overlong forms. C0 80 decodes to
    // 0, below 0x80, and comes out as two replacement marks; E2 82 AC decodes to 0x20AC, above
    // 0x800, and is kept.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && c >= kLeast[len] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte only, so a valid character right after a broken lead byte is not
      // swallowed.
      ++i;
    }
  }
  return out;
}

void wait_and_report(const std::string& path, ImportChild child) {
  torvu::set_current_thread_name("screenshot");
  std::string err;
  char buffer[4096];
  // The pipe is read to its end before waitpid: a child blocked on a full pipe would never exit,
  // and both sides would wait forever.
  while (child.stderr_fd >= 0) {
    const ssize_t n = ::read(child.stderr_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    err.append(buffer, static_cast<std::size_t>(n));
  }
  if (child.stderr_fd >= 0) ::close(child.stderr_fd);
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(child.pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    VLOG_ERROR(kTarget, "Failed to wait on import: {}", std::strerror(errno));
    return;
  }
  // A child killed by a signal has no exit code and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    VLOG_ERROR(kTarget, "import failed: {}", lossy_utf8(err));
    return;
  }
  VLOG_INFO(kTarget, "Screenshot saved: {}", path);
}

}  // namespace screenshot_cpp

std::expected<ImportChild, std::string> spawn_import(std::string_view window_id, const std::string& path) {
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of other programs started meanwhile; a leaked write end
  // would hold back end-of-file. The dup2 copy on stderr does not inherit the flag, so the child
  // keeps that one.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  // A string_view need not end in a zero byte, which argv requires. The copy has to live until the
  // spawn call returns.
  const std::string window(window_id);
  std::vector<char*> argv{const_cast<char*>("import"),     const_cast<char*>("-silent"),
                          const_cast<char*>("-window"),    const_cast<char*>(window.c_str()),
                          const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  // Returns the error number instead of setting errno, hence strerror(spawned) below.
  const int spawned = ::posix_spawnp(&pid, "import", &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed next, whether or not the spawn worked; while it stayed open,
  // the reader would never see end-of-file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::unexpected(std::string(std::strerror(spawned)));
  }
  return ImportChild{pid, pipe_fds[0]};
}

// The thread owns copies of all it uses, and the shared pointer keeps the flag alive if the caller
// goes away first. The flag may be null; otherwise it is cleared after success and failure alike,
// once the result is logged.
void watch_import(std::string path, ImportChild child, std::shared_ptr<std::atomic<bool>> in_flight) {
  std::thread([path = std::move(path), child, in_flight = std::move(in_flight)] {
    screenshot_cpp::wait_and_report(path, child);
    if (in_flight) in_flight->store(false);
  }).detach();
}

}  // namespace varlen::client::screenshot
