#pragma once

// The developer console's pieces that need no `Game`: the table of client settings it reaches by
// name next to the tunables, its number format and value reader, and the `tuning.log` record.
// The console itself is a group of `Game` methods (console.cpp).
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/config/settings.hpp"

namespace varlen::client {

// One client setting the console lists, shows and sets by name (category "client").
struct ClSetting {
  std::string_view name;         // begins "cl_"; no tunable has it
  std::string_view description;  // shown after the value
  f32 (*get)(const GameSettings&);
  // Stores the value as it is: the console clamps and saves, the row does neither.
  void (*set)(GameSettings&, f32);
  f32 min;
  f32 max;  // never below `min`
};

// The eleven rows, in the order their names enter the completion candidates.
extern const std::array<ClSetting, 11> CL_SETTINGS;

// The row named exactly `name`, or null.
const ClSetting* find_cl_setting(std::string_view name);

namespace console {

inline constexpr usize kMaxInputChars = 200;  // Unicode scalar values of the input line
inline constexpr usize kMaxLogLines = 200;
inline constexpr usize kMaxHistory = 100;
inline constexpr usize kMaxSuggestions = 12;
inline constexpr usize kMaxTuningLogLines = 1000;
inline constexpr std::string_view kTuningLog = "tuning.log";

// Four decimals, then trailing zeros and a trailing point dropped: 0.05, 2200, 5.67, 1, 0 (for
// 0.00004).
std::string fmt(f32 value);
// The shortest digits that read back as the value, never with an exponent (18, 0.05, 5.67).
std::string plain(f32 value);

// The line trimmed of Unicode white space at both ends.
std::string_view trim(std::string_view line);
// The first two words of a line (runs of Unicode white space separate words).
struct Words {
  std::string_view first;
  std::optional<std::string_view> second;
};
Words split_words(std::string_view trimmed);
// Whether the text holds any Unicode white space.
bool has_white_space(std::string_view text);
// The number of Unicode scalar values of a UTF-8 text.
usize char_count(std::string_view text);

// The candidates the input begins (byte-wise), sorted, repeats once, at most 12; none for an
// input that is blank or holds white space anywhere.
std::vector<std::string> complete(std::string_view input, std::span<const std::string_view> candidates);

// A decimal number in the standard text form: an optional sign, digits with an optional fraction
// and exponent, or inf, infinity or nan in any case. Nothing else, no blanks.
std::optional<f32> parse_number(std::string_view text);
// A value word against the current value: "+d" adds, "-d" subtracts, anything else is the new
// value. None when the number does not read, and when the result is NaN (NaN cannot be stored:
// settings.json cannot hold it, and a tunable would poison the simulation).
std::optional<f32> read_value(std::string_view word, f32 current);

// "YYYY-MM-DD HH:MM:SS" in UTC, whole seconds since the epoch (the epoch before it).
std::string utc_stamp(std::chrono::system_clock::time_point now);
// Appends "[stamp] line" to the log file, keeping the newest 1000 lines, with plain newlines. An
// unreadable file counts as empty. The new file is written beside it ("<name>.tmp") and renamed
// over it, so a failed write leaves the old file; a failure is not reported.
void append_tuning_log(const std::filesystem::path& file, std::string_view line,
                       std::chrono::system_clock::time_point now);

}  // namespace console

}  // namespace varlen::client
