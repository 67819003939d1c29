#pragma once

// The loudness record of every sound file, made when the client is built: a linear gain that
// brings the file's peak to a whole target level of its own, and the measured peak in dBFS. Keyed
// by the file's stem, matched exactly; an unknown stem stops the program.
#include <span>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::client {

struct AudioGainRow {
  std::string_view stem;
  game::f32 gain = 0.0f;
  game::f32 peak_dbfs = 0.0f;
};

game::f32 audio_gain(std::string_view stem);
game::f32 audio_peak_dbfs(std::string_view stem);

// Every row, in stem order.
std::span<const AudioGainRow> audio_gain_rows();
// The row of `stem`, or null: comparisons on its length and bytes, no search.
const AudioGainRow* find_audio_gain_row(std::string_view stem);

// The stem of a sound path: the text after its last "/", without one trailing ".ogg".
std::string_view sound_stem_of_path(std::string_view path);

}  // namespace varlen::client
