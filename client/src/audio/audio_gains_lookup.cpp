// The lookups over the generated table (audio_gains.cpp in the build tree).
#include <fmt/format.h>

#include "client/audio/audio_gains.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace varlen::client {

namespace audio_gains_lookup_cpp {

// Being noreturn, it lets the lookups below end without a return value after calling it.
[[noreturn]] void unknown_stem(std::string_view function, std::string_view stem) {
  torvu::panic(fmt::format("{}: unknown sound stem {} — add the .ogg to data/sounds/ or fix the caller",
                           function, torvu::debug_text::quoted(stem)));
}

}  // namespace audio_gains_lookup_cpp

game::f32 audio_gain(std::string_view stem) {
  // A null row means the table lacks the stem, which ends in a panic, so callers with unchecked
  // names should try find_audio_gain_row first.
  if (const AudioGainRow* row = find_audio_gain_row(stem)) return row->gain;
  audio_gains_lookup_cpp::unknown_stem("audio_gain", stem);
}

game::f32 audio_peak_dbfs(std::string_view stem) {
  if (const AudioGainRow* row = find_audio_gain_row(stem)) return row->peak_dbfs;
  audio_gains_lookup_cpp::unknown_stem("audio_peak_dbfs", stem);
}

// Reduces 'a/b/wind.ogg' to 'wind'. Only '/' separates folders, and a name with another ending is
// kept whole. The result is a view into the argument and must not outlive its characters.
std::string_view sound_stem_of_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.ends_with(".ogg")) name.remove_suffix(4);
  return name;
}

}  // namespace varlen::client
