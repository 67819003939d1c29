#pragma once

// The sound files of data/sounds/: one mono Ogg Vorbis file at 44 100 Hz for every stem of the
// client's loudness table, synthesised here from noise, filters and damped tones, each in the
// folder the game plays it from. The client's build measures every file's peak; the rows of the
// table whose numbers are fixed are met by calibrating those files' decoded peaks.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::f32;
using torvu::u32;
using torvu::u8;
using torvu::usize;

inline constexpr u32 kSoundRate = 44100;

// Every stem of the loudness table, in the table's order.
std::span<const std::string_view> sound_stems();

// The folder under data/sounds/ ("weapons", "player/footsteps", "ambience", ...).
std::string_view sound_folder(std::string_view stem);
// "sounds/<folder>/<stem>.ogg", relative to the data root.
std::string sound_path(std::string_view stem);

// Beds and loops the game plays looping: their last sample runs on into the first.
bool sound_is_loop(std::string_view stem);

// The decoded peak (dBFS) a file must have, for the rows whose numbers are fixed.
struct FixedPeak {
  std::string_view stem;
  f32 peak_dbfs;
};
std::span<const FixedPeak> fixed_peaks();
std::optional<f32> fixed_peak(std::string_view stem);

// The synthesised samples of a stem, before encoding: one-shots peak at 1, beds at 0.5 (a
// fixed peak is applied when encoding); empty for a stem the table does not name.
std::vector<f32> synthesize_sound(std::string_view stem);

// Mono Ogg Vorbis at 44 100 Hz with a fixed stream serial and no time-dependent fields.
std::expected<std::vector<u8>, std::string> encode_vorbis(std::span<const f32> samples, u32 serial);
// All samples of a mono file, through the engine's decoder.
std::expected<std::vector<f32>, std::string> decode_sound(std::span<const u8> bytes);
f32 peak_dbfs(std::span<const f32> samples);

// The file of one stem, calibrated when its peak is fixed.
std::expected<std::vector<u8>, std::string> build_sound_ogg(std::string_view stem);

}  // namespace varlen::tools
