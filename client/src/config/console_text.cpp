// The console's settings table, number texts, word splitting and its `tuning.log` record.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "client/config/console_text.hpp"

namespace varlen::client {

namespace console_text_cpp {

// The member pointer is a template parameter, so both lambdas can name the field without a
// capture. The rows built here share one pair of limits, 0 and 5.
template <f32 GameSettings::*Field>
constexpr ClSetting volume_row(std::string_view name, std::string_view description) {
  return ClSetting{name,
                   description,
                   [](const GameSettings& s) { return s.*Field; },
                   [](GameSettings& s, f32 v) { s.*Field = v; },
                   0.0f,
                   5.0f};
}

}  // namespace console_text_cpp
using namespace console_text_cpp;

// The array size has to follow the rows. One row more than 11 does not compile, and one row fewer
// leaves a blank entry that the lookup below also visits.
const std::array<ClSetting, 11> CL_SETTINGS{{
    {"cl_sensitivity", "mouse sensitivity", [](const GameSettings& s) { return s.mouse_sensitivity; },
     [](GameSettings& s, f32 v) { s.mouse_sensitivity = v; }, 0.05f, 20.0f},
    {"cl_fov", "field of view (degrees)", [](const GameSettings& s) { return s.fov.value; },
     [](GameSettings& s, f32 v) { s.fov.value = v; }, 60.0f, 120.0f},
    volume_row<&GameSettings::master_volume>("cl_volume", "master volume"),
    volume_row<&GameSettings::combat_volume>("cl_combat_volume", "gunfire volume"),
    volume_row<&GameSettings::explosion_volume>("cl_explosion_volume", "explosion volume"),
    volume_row<&GameSettings::ambience_volume>("cl_ambience_volume", "ambient/world volume"),
    volume_row<&GameSettings::movement_volume>("cl_movement_volume", "footstep/movement volume"),
    volume_row<&GameSettings::ui_volume>("cl_ui_volume", "UI/menu volume"),
    volume_row<&GameSettings::reverb_volume>("cl_reverb_volume", "reverb wet volume"),
    volume_row<&GameSettings::voice_teammate_volume>("cl_voice_teammate_volume", "teammate voice volume"),
    volume_row<&GameSettings::voice_enemy_volume>("cl_voice_enemy_volume", "enemy voice-leak volume"),
}};

// Compares the whole name with case, so "CL_FOV" finds nothing. The pointer leads into the
// constant table and stays valid after the call; it is null for an unknown name.
const ClSetting* find_cl_setting(std::string_view name) {
  for (const ClSetting& row : CL_SETTINGS)
    if (row.name == name) return &row;
  return nullptr;
}

namespace console {

namespace console_text_cpp {

// One code point of a UTF-8 text at `at`, and its length; an invalid byte counts as itself.
std::pair<char32_t, usize> decode(std::string_view s, usize at) {
  // Needs `at` below the text size. The high bits of the first byte give the length. For bytes C3
  // A9, C3 >> 5 is 6, so the length is 2; the mask 7F >> 2 leaves 3, and (3 << 6) | 29 gives E9
  // (all hex).
  const auto b = static_cast<unsigned char>(s[at]);
  const usize len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text counts as a single byte, so the loop below cannot
  // read past the end.
  if (len == 1 || at + len > s.size()) return {b, 1};
  char32_t c = b & (0x7F >> len);
  for (usize i = 1; i < len; ++i) {
    const auto next = static_cast<unsigned char>(s[at + i]);
    if ((next & 0xC0) != 0x80) return {b, 1};
    c = (c << 6) | (next & 0x3F);
  }
  return {c, len};
}

// The White_Space property.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Code-point boundaries of the text, each with whether the code point there is white space.
struct Run {
  usize begin, end;
  bool space;
};
// Gives one entry per code point and does not merge neighbours, which is why char_count can use
// the size. The entries follow each other without gaps, since decode moves on by at least one
// byte.
std::vector<Run> runs(std::string_view s) {
  std::vector<Run> out;
  for (usize at = 0; at < s.size();) {
    const auto [c, len] = decode(s, at);
    out.push_back({at, at + len, is_space(c)});
    at += len;
  }
  return out;
}

// Folds ASCII letters only and does not depend on the locale. Texts of different length are
// unequal.
bool iequal(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Digits with an optional fraction and exponent: "1", "1.", ".5", "1.5e-3"; not ".", not "e5".
bool is_decimal(std::string_view s) {
  usize i = 0, digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    usize exponent_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Anything left over makes the text invalid. "5x" stops at the x, and so does "0x10", which
  // strtof would otherwise read as hexadecimal.
  return i == s.size();
}

// The whole old file; empty when it cannot be read or is not UTF-8.
std::string read_text(const std::filesystem::path& file) {
  std::string text;
  {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[65536];
    while (true) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {  // a folder, a device that fails: nothing to keep
        ::close(fd);
        return {};
      }
      if (n == 0) break;
      text.append(buffer, static_cast<usize>(n));
    }
    ::close(fd);
  }
  for (usize at = 0; at < text.size();) {
    const auto [c, len] = decode(text, at);
    // A code point of 0x80 or more takes at least two bytes, so length 1 with such a value can
    // only be decode's answer for an invalid byte.
    if (len == 1 && c >= 0x80) return {};
    at += len;
  }
  return text;
}

// The lines of a text, a carriage return before a newline dropped; no empty last line after a
// final newline.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The lines are views into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": after
  // the last newline `start` equals the size and the loop ends. Empty lines in between are kept.
  std::vector<std::string_view> lines;
  for (usize start = 0; start < text.size();) {
    usize end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Writes the whole text to `tmp`, then renames it over `file`; on any failure the temporary file
// goes and `file` keeps what it held.
void replace_whole(const std::filesystem::path& file, std::string_view text) {
  // The temporary file lies in the same folder, so the rename stays on one file system and swaps
  // the content in one step. O_TRUNC clears what an earlier run may have left there.
  const std::filesystem::path tmp = file.string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool ok = true;
  // One write may take only part of the text, so the loop goes on from `done`. A result of 0
  // counts as a failure, because retrying it could loop forever.
  for (usize done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<usize>(n);
  }
  // The close comes first in the condition so that it runs even when a write has failed. Its
  // result counts too, since some write errors are reported only then.
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) ::unlink(tmp.c_str());
}

}  // namespace console_text_cpp
using namespace console_text_cpp;

std::string fmt(f32 value) {
  if (std::isnan(value)) return "NaN";
  // Four decimals are written and then cut back: 2.5 goes from "2.5000" to "2.5", and 100 from
  // "100.0000" to "100.". Trimming zeros stops at the point, so the zeros of 100 survive, and the
  // point goes last.
  std::string text = fmt::format("{:.4f}", value);
  if (text.find('.') == std::string::npos) return text;  // inf
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::string plain(f32 value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Without a precision, to_chars writes the shortest digits that read back as the same float,
  // with no exponent. Tiny values are the longest, such as 1e-45 with 47 characters, so 64 are
  // enough and the error code is not checked.
  std::array<char, 64> buffer{};
  const auto done =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), done.ptr);
}

// Returns a view into `line`, cut at code-point boundaries. Text made only of white space gives an
// empty view; past that check a last non-space entry must exist too.
std::string_view trim(std::string_view line) {
  const std::vector<Run> all = runs(line);
  auto first = std::ranges::find_if(all, [](const Run& r) { return !r.space; });
  if (first == all.end()) return {};
  auto last = std::ranges::find_if(all.rbegin(), all.rend(), [](const Run& r) { return !r.space; });
  return line.substr(first->begin, last->end - first->begin);
}

// `start` holds the beginning of the word being read and is empty between words. Words after the
// second are ignored: "a b c" gives "a" and "b". The results are views into the argument.
Words split_words(std::string_view trimmed) {
  Words words;
  std::vector<std::string_view> found;
  std::optional<usize> start;
  for (const Run& r : runs(trimmed)) {
    if (r.space) {
      if (start) found.push_back(trimmed.substr(*start, r.begin - *start));
      start.reset();
      if (found.size() == 2) break;
    } else if (!start) {
      start = r.begin;
    }
  }
  // A word that runs to the end of the text has no space after it to close it, so it is added
  // here.
  if (start && found.size() < 2) found.push_back(trimmed.substr(*start));
  if (!found.empty()) words.first = found[0];
  if (found.size() > 1) words.second = found[1];
  return words;
}

bool has_white_space(std::string_view text) {
  return std::ranges::any_of(runs(text), [](const Run& r) { return r.space; });
}

usize char_count(std::string_view text) { return runs(text).size(); }

std::vector<std::string> complete(std::string_view input, std::span<const std::string_view> candidates) {
  // The input is tested as typed, not trimmed, so "cl_ " with its trailing space gets no
  // suggestions. Matching below is by prefix and with case.
  if (trim(input).empty() || has_white_space(input)) return {};
  std::vector<std::string> kept;
  for (std::string_view candidate : candidates)
    if (candidate.starts_with(input)) kept.emplace_back(candidate);
  // Sorting puts duplicates side by side, as std::unique needs, and makes the cut to
  // kMaxSuggestions keep the first names in order.
  std::ranges::sort(kept);
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  if (kept.size() > kMaxSuggestions) kept.resize(kMaxSuggestions);
  return kept;
}

// Takes one sign at most, so "+-5" fails here. An empty text or a lone sign fails as well, because
// is_decimal wants a digit. NaN is a valid result; read_value is what turns it away.
std::optional<f32> parse_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  f32 magnitude = 0.0f;
  if (iequal(text, "inf") || iequal(text, "infinity")) {
    magnitude = INFINITY;
  } else if (iequal(text, "nan")) {
    magnitude = NAN;
  } else if (is_decimal(text)) {
    // Validated above, so the C reader sees only digits; it rounds out-of-range values to ±inf
    // or 0 as the standard form asks.
    const std::string digits(text);
    magnitude = std::strtof(digits.c_str(), nullptr);
  } else {
    return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

// A leading sign means a change to `current`, not a signed value. With current 2, "+0.5" gives
// 2.5, "-0.5" gives 1.5 and "5" gives 5. The rest may carry its own sign, so "--3" gives 5. No
// range limit is applied here.
std::optional<f32> read_value(std::string_view word, f32 current) {
  std::optional<f32> value;
  if (word.starts_with('+')) {
    if (auto delta = parse_number(word.substr(1))) value = current + *delta;
  } else if (word.starts_with('-')) {
    if (auto delta = parse_number(word.substr(1))) value = current - *delta;
  } else {
    value = parse_number(word);
  }
  // Tested after the sum because infinity minus infinity is NaN even when both parts were valid.
  if (value && std::isnan(*value)) return std::nullopt;
  return value;
}

std::string utc_stamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto since = duration_cast<seconds>(now.time_since_epoch());
  // Times before 1970 are shown as the epoch itself. For 90061 seconds the day is 1 and 3661
  // seconds remain, which gives "1970-01-02 01:01:01".
  const sys_seconds at{since.count() < 0 ? seconds(0) : since};
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

void append_tuning_log(const std::filesystem::path& file, std::string_view line,
                       std::chrono::system_clock::time_point now) {
  const std::string old = read_text(file);
  const std::string added = fmt::format("[{}] {}", utc_stamp(now), line);
  // The views point into `old` and `added`, so both strings must stay alive and unchanged until
  // `text` is built.
  std::vector<std::string_view> lines = split_lines(old);
  lines.push_back(added);
  // Drops the oldest lines. With the file already at the limit, the new line makes one too many,
  // `first` becomes 1 and the top line goes.
  const usize first = lines.size() > kMaxTuningLogLines ? lines.size() - kMaxTuningLogLines : 0;
  std::string text;
  text.reserve(old.size() + added.size() + 1);
  for (usize i = first; i < lines.size(); ++i) {
    text += lines[i];
    text += '\n';
  }
  replace_whole(file, text);
}

}  // namespace console

}  // namespace varlen::client
