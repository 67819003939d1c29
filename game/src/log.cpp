/*
 * Formats log lines and writes them to standard error, or passes them to a sink if one is set. The
 * filter, the colour choice and the sink sit in one state behind a mutex, while the filter's
 * highest level is also kept in an atomic. init_from_env sets the style and then the filter from
 * environment variables. Neither write nor write_lines consults the filter, so callers check the
 * level and target beforehand. CaptureSink uses the sink hook to collect lines in memory for as
 * long as it lives.
 */
#include "game/log.hpp"
#include "game/log_lines.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

#include <fmt/format.h>

namespace varlen::game::log {

namespace detail {
// Starts at 3, the number parse_level gives for "info". set_filter replaces it with the highest
// level that any directive of the new filter lets through.
std::atomic<u8> g_max_level{3};
}  // namespace detail

namespace {

// The mutex guards all the other fields. `colour` is derived from `style` by apply_colour, and
// `sink` is borrowed: nothing here deletes it, and null means standard error.
struct LogState {
  std::mutex mutex;
  Filter filter;
  Style style = Style::Auto;
  bool colour = false;
  Sink* sink = nullptr;
};

LogState& state() {
  // Never destroyed: threads may still log while static destructors run at exit.
  static LogState* s = new LogState();
  return *s;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Lowers the ASCII letters of `a` only, so `b` must already be lower case, as the names in kLevels
// are.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (usize i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

std::optional<u8> parse_level(std::string_view word) {
  // Higher numbers let more through. Filter::allows compares them with the numeric values of
  // Level, so the two scales have to stay in step.
  static constexpr std::pair<std::string_view, u8> kLevels[] = {
      {"off", 0}, {"error", 1}, {"warn", 2}, {"info", 3}, {"debug", 4}, {"trace", 5}};
  for (const auto& [name, value] : kLevels)
    if (iequals(word, name)) return value;
  return std::nullopt;
}

bool valid_target(std::string_view target) {
  if (target.empty()) return false;
  // The cast matters: std::isalnum is undefined for negative values, which a plain char above 0x7F
  // can be.
  for (char c : target)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-')) return false;
  return true;
}

// True when `target` is `prefix` or one of its "::" descendants.
bool covers(std::string_view prefix, std::string_view target) {
  if (prefix.empty()) return true;
  if (!target.starts_with(prefix)) return false;
  // The "::" test stops a match in the middle of a name: "net" covers "net" and "net::udp", but
  // not "network".
  return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

// The caller holds the state's mutex. The terminal is asked here, once per style change, and not
// for each line.
void apply_colour(LogState& s) {
  switch (s.style) {
    case Style::Always: s.colour = true; break;
    case Style::Never: s.colour = false; break;
    case Style::Auto: s.colour = ::isatty(STDERR_FILENO) == 1; break;
  }
}

std::string_view colour_of(Level level) {
  switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[36m";
  }
  return "";
}

// ::write may take only part of the bytes, so the loop drops what was taken and goes on with the
// rest. Callers hold the log mutex, which keeps the pieces of one line from mixing with another
// thread's.
void write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal interrupted the call before anything was written: the same bytes are tried again.
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    bytes.remove_prefix(static_cast<usize>(n));
  }
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "?";
}

// Reads a comma-separated list of "level", "target" and "target=level" parts and stops at the
// first bad one. "warn,net=debug" gives {"net", 4} and {"", 2} in that order, with a max_level_ of
// 4. An empty spec yields just the error-only default.
std::expected<Filter, std::string> Filter::parse(std::string_view spec) {
  Filter filter;
  filter.directives_.clear();
  bool has_default = false;
  usize start = 0;
  while (start <= spec.size()) {
    const usize comma = spec.find(',', start);
    const std::string_view part = trim(spec.substr(start, comma == std::string_view::npos ? spec.npos : comma - start));
    // After the last part `start` becomes size + 1, which ends the loop. A trailing comma leaves
    // it equal to size, so one more part, an empty one, is read and skipped.
    start = comma == std::string_view::npos ? spec.size() + 1 : comma + 1;
    if (part.empty()) continue;
    Directive directive;
    const usize eq = part.find('=');
    if (eq == std::string_view::npos) {
      // A bare word is tried as a level first, so a target that is itself called "debug" can only
      // be given in the "debug=..." form.
      if (auto level = parse_level(part)) {
        directive.max = *level;
      } else if (valid_target(part)) {
        directive.target = std::string(part);
        // A target without a level gets everything up to trace.
        directive.max = 5;
      } else {
        return std::unexpected(fmt::format("invalid log directive '{}'", part));
      }
    } else {
      const std::string_view target = trim(part.substr(0, eq));
      const std::string_view word = trim(part.substr(eq + 1));
      const auto level = parse_level(word);
      if (!level) return std::unexpected(fmt::format("invalid log level '{}' in '{}'", word, part));
      // This also rejects "=info", whose target is empty. An empty target can therefore only come
      // from a bare level, which is what has_default relies on.
      if (!valid_target(target)) return std::unexpected(fmt::format("invalid log target '{}' in '{}'", target, part));
      directive.target = std::string(target);
      directive.max = *level;
    }
    if (directive.target.empty()) has_default = true;
    // A later directive for the same target replaces the earlier one.
    std::erase_if(filter.directives_, [&](const Directive& d) { return d.target == directive.target; });
    filter.directives_.push_back(std::move(directive));
  }
  // Without a bare level, targets that no directive names are limited to errors: "net=debug"
  // silences the warnings of everything outside "net".
  if (!has_default) filter.directives_.push_back(Directive{"", 1});
  // Longest target first, so that the first match in allows is the most specific one. With
  // "net=warn,net::udp=trace", "net::udp" has to be tested before "net".
  std::stable_sort(filter.directives_.begin(), filter.directives_.end(),
                   [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  filter.max_level_ = 0;
  for (const Directive& d : filter.directives_) filter.max_level_ = std::max(filter.max_level_, d.max);
  return filter;
}

// The first covering directive decides, even if a later one would let the line through. This
// depends on the order parse sorted them into.
bool Filter::allows(Level level, std::string_view target) const {
  for (const Directive& d : directives_)
    if (covers(d.target, target)) return static_cast<u8>(level) <= d.max;
  return false;
}

void init_from_env() {
  const char* style = std::getenv(kStyleVariable);
  Style chosen = Style::Auto;
  if (style != nullptr) {
    const std::string_view text(style);
    // Compared exactly, unlike the level names, where case is ignored. Other values leave the
    // style at Auto.
    if (text == "always") chosen = Style::Always;
    else if (text == "never") chosen = Style::Never;
  }
  // The style comes first, so that a warning about a bad filter below already has the chosen
  // colouring.
  set_style(chosen);

  const char* spec = std::getenv(kFilterVariable);
  if (spec == nullptr) {
    set_filter(Filter());
    return;
  }
  auto filter = Filter::parse(spec);
  if (!filter) {
    set_filter(Filter());
    // The error text quotes the variable's value, so it is escaped to keep control characters and
    // line breaks out of the log.
    write(Level::Warn, "game::log",
          fmt::format("{}: {}; using the default filter \"info\"", kFilterVariable, escape(filter.error())));
    return;
  }
  set_filter(std::move(*filter));
}

void set_filter(Filter filter) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  // The level has to be read before the filter is moved from on the next line.
  detail::g_max_level.store(filter.max_level(), std::memory_order_relaxed);
  s.filter = std::move(filter);
}

void set_style(Style style) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.style = style;
  apply_colour(s);
}

// Takes the log mutex, which is not recursive, so it must not be called from a Sink's line().
bool detail::target_allows(Level level, std::string_view target) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return s.filter.allows(level, target);
}

namespace {

// The time of a line, taken before the lock.
struct Stamp {
  std::tm utc{};
  long long millis = 0;
};

Stamp stamp_now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  Stamp stamp;
  // Only the part below a full second is kept: 1,234 ms since the epoch gives 234.
  stamp.millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  ::gmtime_r(&seconds, &stamp.utc);
  return stamp;
}

// What precedes the message on a line: time, level and target.
void append_prefix(fmt::memory_buffer& out, const Stamp& stamp, bool colour, Level level, std::string_view target) {
  const std::tm& utc = stamp.utc;
  // std::tm counts years from 1900 and months from 0, hence the two additions.
  fmt::format_to(std::back_inserter(out), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z ", utc.tm_year + 1900,
                 utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, stamp.millis);
  // The padding applies to the name alone, inside the colour codes, so columns line up with or
  // without colour: "WARN" gets one space to match "ERROR".
  if (colour)
    fmt::format_to(std::back_inserter(out), "{}{:<5}\x1b[0m", colour_of(level), level_name(level));
  else
    fmt::format_to(std::back_inserter(out), "{:<5}", level_name(level));
  fmt::format_to(std::back_inserter(out), " {}: ", target);
}

void append_line(fmt::memory_buffer& out, const Stamp& stamp, bool colour, Level level, std::string_view target,
                 std::string_view message) {
  append_prefix(out, stamp, colour, level, target);
  out.append(message.data(), message.data() + message.size());
  out.push_back('\n');
}

}  // namespace

void write(Level level, std::string_view target, std::string_view message) {
  const Stamp stamp = stamp_now();
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  // The sink is called with the log mutex held, so its line() must not log or change the sink, or
  // the thread would deadlock. It receives neither time stamp nor colour.
  if (s.sink != nullptr) {
    s.sink->line(level, target, message);
    return;
  }
  // The whole line is built before writing, so that it normally goes out in a single ::write.
  fmt::memory_buffer line;
  append_line(line, stamp, s.colour, level, target, message);
  write_all(std::string_view(line.data(), line.size()));
}

// Holds the lock for the whole burst, so no line of another thread falls between its messages.
void write_lines(Level level, std::string_view target, std::span<const std::string> messages) {
  if (messages.empty()) return;
  const Stamp stamp = stamp_now();
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.sink != nullptr) {
    for (const std::string& message : messages) s.sink->line(level, target, message);
    return;
  }
  // One stamp for the burst: its prefix is formatted once.
  fmt::memory_buffer prefix;
  append_prefix(prefix, stamp, s.colour, level, target);
  // A view into `prefix`, which must stay unchanged while the loop copies from it.
  const std::string_view head(prefix.data(), prefix.size());
  fmt::memory_buffer lines;
  for (const std::string& message : messages) {
    lines.append(head.data(), head.data() + head.size());
    lines.append(message.data(), message.data() + message.size());
    lines.push_back('\n');
  }
  write_all(std::string_view(lines.data(), lines.size()));
}

// Returns the sink it replaces so that the caller can put it back. Sinks run under this mutex, so
// once this returns no thread is still inside the old one.
Sink* set_sink(Sink* sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.sink, sink);
}

// Makes text fit for a single log line. Printable ASCII and valid UTF-8 stay as they are, control
// characters become escapes, and bytes that are not valid UTF-8 become \x followed by two hex
// digits.
std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  usize i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // The backslash is doubled so that a literal "\n" in the input can be told from an escaped
        // line break.
        case '\\': out += "\\\\"; break;
        case '\0': out += "\\0"; break;
        default:
          if (c < 0x20 || c == 0x7f) out += fmt::format("\\u{{{:x}}}", c);
          else out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence passes unchanged (C1 controls are escaped like the C0 ones).
    usize len = 0;
    u32 code = 0;
    // The lead byte gives the length and the first payload bits. A stray continuation byte, or one
    // from 0xF8 up, leaves len at 0 and is rejected. For 0xC3 0xA9, len is 2 and code goes from
    // 0x03 to 0xE9.
    if ((c & 0xE0) == 0xC0) len = 2, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, code = c & 0x07;
    // The length check also keeps the loop below from reading past the end when a sequence is cut
    // off.
    bool ok = len != 0 && i + len <= text.size();
    for (usize k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      code = (code << 6) | (cc & 0x3F);
    }
    if (ok) {
      // The smallest code point that needs each length, indexed by len. It rejects overlong forms
      // such as 0xC0 0xAF, which decodes to 0x2F, below 0x80. Surrogates and values above 0x10FFFF
      // fail as well.
      static constexpr u32 kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = code >= kMin[len] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    }
    if (!ok) {
      // Only the lead byte is consumed, so decoding resumes at the very next one: 0xE2 followed by
      // "A" gives "\xe2A".
      out += fmt::format("\\x{:02x}", c);
      ++i;
      continue;
    }
    if (code >= 0x80 && code < 0xA0) out += fmt::format("\\u{{{:x}}}", code);
    else out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

// Captures nest like a stack: each one puts back the sink it found, so they must be destroyed in
// the reverse order of their creation.
CaptureSink::CaptureSink() { previous_ = set_sink(this); }
CaptureSink::~CaptureSink() { set_sink(previous_); }

// Runs with the log mutex held and then takes mutex_; the readers below take only mutex_. The
// views are copied because the caller's text need not outlive the call.
void CaptureSink::line(Level level, std::string_view target, std::string_view message) {
  std::lock_guard lock(mutex_);
  lines_.push_back(Line{level, std::string(target), std::string(message)});
}

std::vector<CaptureSink::Line> CaptureSink::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// The target must match exactly; descendants are not included as they are in a filter.
std::vector<std::string> CaptureSink::messages(Level level, std::string_view target) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const Line& l : lines_)
    if (l.level == level && l.target == target) out.push_back(l.message);
  return out;
}

bool CaptureSink::contains(std::string_view message_part) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& l) { return l.message.find(message_part) != std::string::npos; });
}

}  // namespace varlen::game::log
