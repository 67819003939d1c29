/*
 * Sends log lines to standard output and to listening receivers through one process-wide state
 * behind a mutex. A line passes from `writeln` or `writeln_once` to `writeln_internal`, which adds
 * the line break, and on to `write_internal`, which filters by level, drops repeats, feeds the
 * receivers and prints. Receivers have a queue and a mutex of their own, so reading messages does
 * not hold up writers on the global lock. The locks are taken in the order global, then receiver.
 */
#include "torvu-core/log.hpp"
#include "torvu-core/log_enabled.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace torvu {
namespace {

constexpr std::array<std::string_view, 3> kLevelPrefixes{"[INFO]: ", "[WARNING]: ", "[ERROR]: "};

struct LogState {
  std::vector<std::weak_ptr<LogReceiver>> listeners;
  std::unordered_map<usize, std::string> write_once_texts;
  // Set when the global log is first used, so message times count from then and not from the start
  // of the program.
  std::chrono::steady_clock::time_point start_time = std::chrono::steady_clock::now();
  // Atomic so that `log::enabled` can be asked without the lock on every hot path.
  std::array<std::atomic<bool>, 3> enabled{true, true, true};
};

struct GlobalLog {
  std::mutex mutex;
  LogState state;
};

GlobalLog& global_log() {
  static GlobalLog log;  // thread-safe once-initialisation
  return log;
}

void write_internal(LogState& log, std::optional<usize> id, LogLevel level, std::string text) {
  const auto index = static_cast<usize>(level);
  // Comes before the write-once table is touched: a text refused here is not remembered and can
  // still appear once its level is enabled.
  if (!log.enabled[index]) return;

  if (id) {
    // Only the last text of an id is kept: A, A, B, A under one id writes A, B, A.
    auto [it, inserted] = log.write_once_texts.try_emplace(*id, text);
    if (!inserted) {
      if (it->second == text) return;
      it->second = text;
    }
  }

  // Delivery and clean-up share one pass: a receiver whose owner has let go is dropped here.
  std::erase_if(log.listeners, [&](const std::weak_ptr<LogReceiver>& weak) {
    auto receiver = weak.lock();
    if (!receiver) return true;
    const auto elapsed = std::chrono::steady_clock::now() - log.start_time;
    receiver->push(LogMessage{level, text, std::max(std::chrono::nanoseconds{0}, elapsed)});
    return false;
  });

  std::string line;
  line.reserve(kLevelPrefixes[index].size() + text.size());
  line.append(kLevelPrefixes[index]).append(text);
  // One write of the whole line; a closed or broken output is ignored. Flushing here makes
  // standard output line-buffered also when it is a pipe or a file.
  std::fwrite(line.data(), 1, line.size(), stdout);
  if (line.find('\n') != std::string::npos) std::fflush(stdout);
}

void writeln_internal(LogState& log, std::optional<usize> id, LogLevel level, std::string_view text) {
  std::string owned;
  owned.reserve(text.size() + 1);
  owned.append(text).push_back('\n');
  write_internal(log, id, level, std::move(owned));
}

}  // namespace

std::optional<LogMessage> LogReceiver::try_recv() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  LogMessage message = std::move(queue_.front());
  queue_.pop_front();
  return message;
}

usize LogReceiver::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void LogReceiver::push(LogMessage message) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(message));
}

void Log::writeln(LogLevel level, std::string_view text) {
  // A disabled level writes nothing and feeds no listener: skip the lock that every thread shares.
  if (!log::enabled(level)) return;
  auto& log = global_log();
  std::lock_guard lock(log.mutex);
  writeln_internal(log.state, std::nullopt, level, text);
}

void Log::writeln_once(usize id, LogLevel level, std::string_view text) {
  auto& log = global_log();
  std::lock_guard lock(log.mutex);
  writeln_internal(log.state, id, level, text);
}

void Log::set_level_enabled(LogLevel level, bool enabled) {
  auto& log = global_log();
  std::lock_guard lock(log.mutex);
  log.state.enabled[static_cast<usize>(level)] = enabled;
}

bool log::enabled(LogLevel level) {
  const auto index = static_cast<usize>(level);
  // The bound check keeps a level outside the table from reading past it. Relaxed order suffices
  // because `write_internal` checks again under the lock.
  return index < 3 && global_log().state.enabled[index].load(std::memory_order_relaxed);
}

std::shared_ptr<LogReceiver> Log::add_listener() {
  auto receiver = std::make_shared<LogReceiver>();
  auto& log = global_log();
  std::lock_guard lock(log.mutex);
  log.state.listeners.push_back(receiver);
  return receiver;
}

usize Log::listener_count() {
  auto& log = global_log();
  std::lock_guard lock(log.mutex);
  // Receivers already released still count until the next written line removes them.
  return log.state.listeners.size();
}

void Log::verify_failed(std::string_view reason) {
  std::string text = "Operation failed! Reason: ";
  text.append(reason);
  writeln(LogLevel::Error, text);
}

}  // namespace torvu
