/*
 * Asks the sound server for its devices by running pactl and parsing what it prints.
 * run_and_capture starts a program with input and error output on /dev/null, gathers its standard
 * output under a deadline and returns the text only after a normal exit with status 0.
 * device_names reads the short listing and device_description the long one; a failed run becomes
 * an empty list or no value. These calls block the calling thread until the child has ended.
 */
#include "client/audio/sound_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

extern char** environ;

namespace varlen::client::sound_server {

std::optional<std::string> run_and_capture(std::string_view program, std::span<const std::string> args,
                                           std::chrono::milliseconds timeout) {
  int out[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy that dup2 makes as
  // descriptor 1 does not inherit the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words{std::string(program)};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must stay unchanged until the spawn call has
  // returned.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Returns an error number instead of setting errno, and looks the program up in PATH.
  const int spawned = posix_spawnp(&pid, words.front().c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent's write end is closed by now. If it stayed open, read would not see the end of the
  // output and a run would last until the deadline.
  std::string text;
  bool timed_out = false;
  if (spawned == 0) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::array<char, 4096> buffer;
    for (;;) {
      // Worked out anew on each pass, so that signals and output arriving in pieces do not stretch
      // the limit.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        timed_out = true;
        break;
      }
      pollfd wait{out[0], POLLIN, 0};
      const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        timed_out = true;
        break;
      }
      // When the child closes its end, poll wakes up as well and read returns 0, which leaves the
      // loop.
      const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
      if (n > 0) {
        text.append(buffer.data(), static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  // A child that hangs past the deadline (a stuck sound server) is killed and counts as failed.
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  // Reaps the child even after a kill, so that no zombie stays behind; a wait interrupted by a
  // signal is repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // After a timeout the text read so far is dropped too, so a partial listing is not taken for a
  // full one.
  if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

namespace sound_server_cpp {

std::optional<std::string> run_pactl(std::vector<std::string> args) { return run_and_capture("pactl", args); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

template <class F>
void for_each_line(std::string_view text, F&& f) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    // A last line without a newline is still passed on, since substr accepts npos as a length.
    f(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

const char* list_word(DeviceKind kind) { return kind == DeviceKind::Sink ? "sinks" : "sources"; }

}  // namespace sound_server_cpp

// Takes the second tab-separated column: a line with "0", "speakers" and "driver" gives
// "speakers". Lines without a tab are skipped, and a repeated name keeps its first place.
std::vector<std::string> parse_short_list(std::string_view text, bool skip_monitors) {
  using namespace sound_server_cpp;
  std::vector<std::string> names;
  for_each_line(text, [&](std::string_view line) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) return;
    std::string_view name = line.substr(tab + 1);
    name = trim(name.substr(0, name.find('\t')));
    if (name.empty() || (skip_monitors && name.ends_with(".monitor"))) return;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  });
  return names;
}

std::optional<std::string> parse_description(std::string_view text, std::string_view name) {
  using namespace sound_server_cpp;
  bool in_block = false;
  std::optional<std::string> found;
  for_each_line(text, [&](std::string_view raw) {
    // for_each_line cannot be stopped early, so the remaining lines are passed over here.
    if (found) return;
    const std::string_view line = trim(raw);
    // Each Name line switches the block on or off, so a description counts only when it follows
    // the wanted name.
    if (line.starts_with("Name:"))
      in_block = trim(line.substr(5)) == name;
    else if (in_block && line.starts_with("Description:"))
      found = std::string(trim(line.substr(12)));
  });
  return found;
}

std::string clean_description(std::string_view description) {
  using namespace sound_server_cpp;
  static constexpr std::string_view kEndings[] = {" Analog Stereo",  " Analog Mono",     " Digital Stereo",
                                                  " Mono Fallback", " Stereo Fallback", " HiFi"};
  // One pass in list order, so several endings can go: "Card HiFi Analog Stereo" loses " Analog
  // Stereo", then " HiFi", and leaves "Card".
  for (const std::string_view ending : kEndings)
    if (description.ends_with(ending)) description.remove_suffix(ending.size());
  // The cast is needed because isspace is undefined for negative char values, which UTF-8 bytes
  // can be.
  while (!description.empty() && std::isspace(static_cast<unsigned char>(description.front())))
    description.remove_prefix(1);
  while (!description.empty() && std::isspace(static_cast<unsigned char>(description.back())))
    description.remove_suffix(1);
  return std::string(description);
}

std::vector<std::string> device_names(DeviceKind kind) {
  using namespace sound_server_cpp;
  const auto text = run_pactl({"list", "short", list_word(kind)});
  return text ? parse_short_list(*text, kind == DeviceKind::Source) : std::vector<std::string>{};
}

std::optional<std::string> device_description(DeviceKind kind, std::string_view name) {
  using namespace sound_server_cpp;
  const auto text = run_pactl({"list", list_word(kind)});
  return text ? parse_description(*text, name) : std::nullopt;
}

}  // namespace varlen::client::sound_server
