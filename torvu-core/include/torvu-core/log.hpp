#pragma once

#include <chrono>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu {

enum class LogLevel : u8 { Info = 0, Warning = 1, Error = 2 };

// What a listener receives: the text without the level prefix, with its final "\n".
struct LogMessage {
  LogLevel level = LogLevel::Info;
  std::string text;
  std::chrono::nanoseconds time{0};  // since the log was created
};

// Receiving end of a log listener. The log keeps only a weak reference: dropping the
// receiver detaches it at the next message that reaches the listeners.
class LogReceiver {
 public:
  std::optional<LogMessage> try_recv();
  usize pending() const;
  void push(LogMessage message);  // called by the log

 private:
  mutable std::mutex mutex_;
  std::deque<LogMessage> queue_;
};

// The engine's one process-wide log: one line per message on standard output, opened by
// "[INFO]: ", "[WARNING]: " or "[ERROR]: ". Never writes a file, never stops the program.
class Log {
 public:
  static void writeln(LogLevel level, std::string_view text);
  // Dropped when `text` equals the last text logged under `id`.
  static void writeln_once(usize id, LogLevel level, std::string_view text);
  static void set_level_enabled(LogLevel level, bool enabled);
  static std::shared_ptr<LogReceiver> add_listener();
  // Listeners still attached, dropped receivers not yet detached included.
  static usize listener_count();

  static void info(std::string_view text) { writeln(LogLevel::Info, text); }
  static void warn(std::string_view text) { writeln(LogLevel::Warning, text); }
  static void err(std::string_view text) { writeln(LogLevel::Error, text); }

  // Logs "Operation failed! Reason: {}" at ERROR for an error result; nothing on success.
  template <class T, class E>
  static void verify(const std::expected<T, E>& result) {
    if (!result) verify_failed(result.error().to_string());
  }

 private:
  static void verify_failed(std::string_view reason);
};

}  // namespace torvu
