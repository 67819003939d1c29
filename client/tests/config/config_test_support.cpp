/*
 * Gives tests a scratch working folder, small file helpers and child processes running this same
 * binary. The child runners share one spawn step, which rebuilds the environment, adds the mode
 * variable and starts the executable. One runner captures both output streams through pipes,
 * drains them to their end and then reaps the child; the other sends them to /dev/null and hands
 * back the pid at once. Children inherit the current directory, so a folder object created first
 * decides where they read and write.
 */
#include "config_test_support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace varlen::client::config_test {

// mkdtemp replaces the trailing X characters in place, so the pattern has to be a mutable string.
// The old directory is recorded before switching, because the destructor returns to it.
TempWorkingDir::TempWorkingDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varlen-config-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
}

TempWorkingDir::~TempWorkingDir() {
  // The error_code overloads keep the destructor from throwing on filesystem errors. The process
  // leaves the folder before deleting it.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  // Tests may leave folders without write permission behind.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(dir_, ec);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

namespace {

struct Spawned {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

Spawned spawn(std::string_view mode, const std::vector<std::string>& args, const ChildOptions& options,
              bool capture) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool drop = name == kChildModeVariable;
    for (const std::string& u : options.unset_env) drop = drop || name == u;
    // Inherited entries for names about to be set are dropped, so the child never sees two values.
    // A name in both lists ends up set, since set_env is appended after the filtering.
    for (const auto& [k, v] : options.set_env) drop = drop || name == k;
    if (!drop) env.emplace_back(entry);
  }
  env.push_back(std::string(kChildModeVariable) + "=" + std::string(mode));
  for (const auto& [k, v] : options.set_env) env.push_back(k + "=" + v);

  std::vector<std::string> argv_text = {"varlen"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once argv_text is complete; growing it later could move the strings and
  // leave them dangling. The same holds for env below.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    // Close-on-exec keeps the original pipe ends out of the child; the dup2 copies at 1 and 2 do
    // not carry the flag.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  Spawned s;
  // posix_spawn returns the error number instead of setting errno, hence strerror(rc).
  const int rc = ::posix_spawn(&s.pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(rc));
  // The parent must drop its write ends, or read would never report end of file and run_child
  // would wait forever.
  if (capture) {
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    s.out = out_pipe[0];
    s.err = err_pipe[0];
  }
  return s;
}

}  // namespace

ChildOutcome run_child(std::string_view mode, const std::vector<std::string>& args,
                       const ChildOptions& options) {
  Spawned s = spawn(mode, args, options, true);
  ChildOutcome outcome;
  pollfd fds[2] = {{s.out, POLLIN, 0}, {s.err, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_streams = 2;
  // Both pipes are drained together: reading one to its end first could leave the child blocked on
  // the other once that is full.
  while (open_streams > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up also sets revents, and the read then returns 0. Setting fd to -1 afterwards
      // makes poll skip that slot.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      }
    }
  }
  int status = 0;
  ::waitpid(s.pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

pid_t start_child(std::string_view mode, const std::vector<std::string>& args, const ChildOptions& options) {
  return spawn(mode, args, options, false).pid;
}

bool permissions_apply() { return ::geteuid() != 0; }

}  // namespace varlen::client::config_test
