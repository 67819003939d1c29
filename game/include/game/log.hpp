#pragma once

// The game log: the client's and the server's own lines on standard error, each with a level
// and a target (the module that writes it, "client::settings", "server::dispatch"). The engine's
// `torvu::Log` stays for engine messages; the program entry turns its INFO off, never this one.
//
// A line is formatted only when its level and target pass the filter, so a filtered-out line
// costs one relaxed load and a compare. Each line is one write(2): lines from threads never
// interleave, and nothing here starts a thread.
#include <atomic>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "game/scalars.hpp"

namespace varlen::game::log {

// Most severe first: a filter level lets through its own level and every level above it.
enum class Level : u8 { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// The filter: comma-separated directives, each a level ("info"), a target ("client::net", which
// lets everything of it through) or "target=level"; "off" is a level that lets nothing through.
// A directive's target covers itself and its "::" descendants; the longest matching target wins,
// and the bare level covers every other target (default "error" when only targets are given).
// Example: "warn,client::game_net=debug,server=off".
class Filter {
 public:
  struct Directive {
    std::string target;  // empty: every target
    u8 max = 0;          // 0 (off) to 5 (trace)
    friend bool operator==(const Directive&, const Directive&) = default;
  };

  Filter() = default;  // lets through INFO and above for every target
  static std::expected<Filter, std::string> parse(std::string_view spec);

  bool allows(Level level, std::string_view target) const;
  // The most verbose level any directive lets through (0 when everything is off).
  u8 max_level() const { return max_level_; }
  const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_ = {Directive{"", 3}};  // longest target first
  u8 max_level_ = 3;
};

// Colouring of the level word: "always", "never", or "auto" (colour when stderr is a terminal).
enum class Style : u8 { Auto, Always, Never };

inline constexpr const char* kFilterVariable = "VARLEN_LOG";
inline constexpr const char* kStyleVariable = "VARLEN_LOG_STYLE";

// Reads VARLEN_LOG (default "info") and VARLEN_LOG_STYLE. A malformed filter warns once on the
// log itself and keeps the default. Called by the program entry before any thread starts.
void init_from_env();

void set_filter(Filter filter);
void set_style(Style style);

namespace detail {
extern std::atomic<u8> g_max_level;
bool target_allows(Level level, std::string_view target);
}  // namespace detail

inline bool enabled(Level level, std::string_view target) {
  if (static_cast<u8>(level) > detail::g_max_level.load(std::memory_order_relaxed)) return false;
  return detail::target_allows(level, target);
}

// Writes one line: "{time} {LEVEL} {target}: {message}", the time in UTC to the millisecond.
// Callers check `enabled` first (the macros below do).
void write(Level level, std::string_view target, std::string_view message);

// Where the lines go instead of standard error: tests capture them with a sink. The sink gets
// the level, target and message (not the formatted line) and is called under the log's lock.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void line(Level level, std::string_view target, std::string_view message) = 0;
};
// Installs `sink` (nullptr: standard error again); returns the previous one.
Sink* set_sink(Sink* sink);

// Text a peer or a file supplied (names, chat, version strings, map names), made safe for one
// log line: control characters, DEL and backslashes become escapes (\n, \t, \\, \u{7f}),
// invalid UTF-8 bytes become \x.. escapes; everything else stays as it is.
std::string escape(std::string_view text);

// A sink that keeps every line, for tests: installed on construction, removed on destruction.
class CaptureSink final : public Sink {
 public:
  struct Line {
    Level level;
    std::string target;
    std::string message;
  };
  CaptureSink();
  ~CaptureSink() override;
  CaptureSink(const CaptureSink&) = delete;
  CaptureSink& operator=(const CaptureSink&) = delete;

  void line(Level level, std::string_view target, std::string_view message) override;
  std::vector<Line> lines() const;
  // Messages of `level` and `target` in order.
  std::vector<std::string> messages(Level level, std::string_view target) const;
  bool contains(std::string_view message_part) const;

 private:
  Sink* previous_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace varlen::game::log

#define VARLEN_LOG(level, target, ...)                                                        \
  do {                                                                                        \
    if (::varlen::game::log::enabled(level, target))                                          \
      ::varlen::game::log::write(level, target, ::fmt::format(__VA_ARGS__));                  \
  } while (false)
#define VLOG_ERROR(target, ...) VARLEN_LOG(::varlen::game::log::Level::Error, target, __VA_ARGS__)
#define VLOG_WARN(target, ...) VARLEN_LOG(::varlen::game::log::Level::Warn, target, __VA_ARGS__)
#define VLOG_INFO(target, ...) VARLEN_LOG(::varlen::game::log::Level::Info, target, __VA_ARGS__)
#define VLOG_DEBUG(target, ...) VARLEN_LOG(::varlen::game::log::Level::Debug, target, __VA_ARGS__)
#define VLOG_TRACE(target, ...) VARLEN_LOG(::varlen::game::log::Level::Trace, target, __VA_ARGS__)
