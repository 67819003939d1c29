// The fake modes of the test binary, chosen before main from the program name and arguments.
#include "host_fakes.hpp"

#include <fcntl.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "client/host/bot_processes.hpp"

namespace varlen::client::host_fakes {
namespace {

// The temporary stream is closed at the end of the statement, so the text has been written out
// before the caller goes on. Earlier content is replaced.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

[[noreturn]] void fake_blender(int argc, char** argv) {
  const char* dir_text = std::getenv(kBlenderDirVariable);
  if (dir_text == nullptr) std::_Exit(90);
  const fs::path dir = dir_text;
  std::string script;
  std::string record = "cwd=" + fs::current_path().string() + "\n";
  const char* unbuffered = std::getenv("PYTHONUNBUFFERED");
  record += std::string("env=") + (unbuffered ? unbuffered : "unset") + "\n";
  for (int i = 1; i < argc; ++i) {
    record += std::string("arg=") + argv[i] + "\n";
    if (std::string_view(argv[i]) == "--python" && i + 1 < argc)
      script = fs::path(argv[i + 1]).filename().string();
  }
  int n = 0;
  while (fs::exists(dir / fmt::format("call-{}.txt", n))) ++n;
  // Written before the plan runs, so a run that fails or is killed by its plan still leaves its
  // record.
  write_file(dir / fmt::format("call-{}.txt", n), record);
  for (const std::string& step : lines_of(read_text(dir / ("plan-" + script + ".txt")))) {
    const auto space = step.find(' ');
    const std::string verb = step.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
    if (verb == "print" || verb == "printcr") {
      const std::string line = rest + (verb == "print" ? "\n" : "\r\n");
      std::fwrite(line.data(), 1, line.size(), stdout);
      // Standard output is buffered when it is not a terminal; without the flush a line would not
      // arrive while a later "wait-for" holds the process.
      std::fflush(stdout);
    } else if (verb == "touch") {
      write_file(rest, "made by the fake blender");
    } else if (verb == "wait-for") {
      if (!eventually([&] { return fs::exists(rest); })) std::_Exit(91);
    } else if (verb == "exit") {
      std::fflush(stdout);
      std::_Exit(std::stoi(rest));
    } else if (verb == "signal") {
      std::signal(std::stoi(rest), SIG_DFL);
      std::raise(std::stoi(rest));
    }
  }
  std::fflush(stdout);
  // `read_text` gives an empty string for a missing plan, so a script without one succeeds and
  // prints nothing.
  std::_Exit(0);
}

// The signal handler reads this, which calls for a type that is read and written whole. −1 means
// that no record is open.
volatile sig_atomic_t g_record_fd = -1;

// Just `write` and `_exit` are called, both allowed in a signal handler. The −1 leaves out the
// terminating zero byte.
void on_term(int) {
  constexpr char kLine[] = "SIGTERM\n";
  if (g_record_fd >= 0) (void)!::write(g_record_fd, kLine, sizeof kLine - 1);
  ::_exit(kBotTermExit);
}

[[noreturn]] void fake_bot(int argc, char** argv, char** envp) {
  const fs::path file = fs::path(std::getenv(kBotDirVariable)) / fmt::format("bot-{}.txt", ::getpid());
  std::string record;
  for (int i = 1; i < argc; ++i) record += std::string("arg=") + argv[i] + "\n";
  for (char** e = envp; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (entry.starts_with("VARLEN_HOSTED_BOT=") || entry.starts_with("LP_NUM_THREADS=") ||
        entry.starts_with("VARLEN_LOG="))
      record += fmt::format("env={}\n", entry);
  }
  std::error_code ec;
  record += "stdin=" + fs::read_symlink("/proc/self/fd/0", ec).string() + "\n";
  record += "stdout=" + fs::read_symlink("/proc/self/fd/1", ec).string() + "\n";
  record += "ready\n";
  // With O_APPEND the handler's line lands after the record.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  g_record_fd = fd;
  // The handler is installed after the descriptor is stored and before "ready" is written, so a
  // test that has seen "ready" can count on SIGTERM being recorded.
  std::signal(SIGTERM, &on_term);
  (void)!::write(fd, record.data(), record.size());
  // 600 pauses of 0.1 s: a stray bot ends by itself after about a minute.
  for (int i = 0; i < 600; ++i) ::usleep(100'000);
  std::_Exit(0);
}

[[noreturn]] void fake_host(char** argv) {
  const fs::path dir = std::getenv(kBotDirVariable);
  const auto count = static_cast<game::u32>(std::stoul(argv[2]));
  const std::chrono::milliseconds pause(std::stoi(argv[3]));
  // Has to be on disk before the bots are spawned, because a test waits for this text to kill the
  // host during the pause.
  write_file(dir / "host.txt", "forking\n");
  auto bots = host_map::spawn_bots(count, 1, self_executable(), {pause});
  std::string pids = "forking\n";
  if (bots) {
    for (pid_t pid : bots->children()) pids += fmt::format("pid={}\n", pid);
  } else {
    pids += bots.error() + "\n";
  }
  write_file(dir / "host.txt", pids);
  for (int i = 0; i < 600; ++i) ::usleep(100'000);
  std::_Exit(0);
}

// Runs before main, so the tests do not start in a fake process. The bot mode needs both the flag
// and the folder variable.
[[gnu::constructor]] void choose_fake_mode(int argc, char** argv, char** envp) {
  if (argc < 1) return;
  if (fs::path(argv[0]).filename() == "blender") fake_blender(argc, argv);
  if (argc >= 4 && std::string_view(argv[1]) == kFakeHostFlag) fake_host(argv);
  if (argc >= 2 && std::string_view(argv[1]) == "--background-window" &&
      std::getenv(kBotDirVariable) != nullptr)
    fake_bot(argc, argv, envp);
}

}  // namespace
}  // namespace varlen::client::host_fakes
