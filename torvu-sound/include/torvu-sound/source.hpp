#pragma once

// A sound source: which buffer it plays, where it stands in it, how loud, how fast, where in
// space and into which bus it feeds, plus the signal state the mixer carries from block to
// block. Sources live in their context's pool and are reached only under its lock.
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-sound/buffer.hpp"
#include "torvu-sound/dsp.hpp"
#include "torvu-sound/frame.hpp"

namespace torvu::sound {

enum class Status : u32 { Stopped = 0, Playing = 1, Paused = 2 };

// "Stopped", "Playing", "Paused"
std::string_view to_string(Status status);
// "Id" (u32) inside region `name`; 3 or more is refused.
VisitResult visit_status(std::string_view name, Status& status, Visitor& visitor);

// The bus a source feeds when nothing else is said. No bus of that name exists unless the game
// makes one: the context then mixes such sources into its root bus.
inline constexpr std::string_view kDefaultSourceBus = "Master";

class SoundSource {
 public:
  std::string name;
  // Read position in frames inside the buffer's samples (a streaming buffer: its window).
  f64 buf_read_pos = 0.0;
  // Frames played since the start of the sound.
  f64 playback_pos = 0.0;
  f32 panning = 0.0f;  // +1 full left, -1 full right
  f64 pitch = 1.0;
  f32 gain = 1.0f;
  bool looping = false;
  f32 spatial_blend = 1.0f;
  // Buffer sample rate / 44100, set by set_buffer.
  f64 resampling_multiplier = 1.0;
  Status status = Status::Stopped;
  std::string bus{kDefaultSourceBus};
  bool play_once = false;
  std::optional<f32> last_left_gain;
  std::optional<f32> last_right_gain;
  std::optional<f32> last_aux_left_gain;
  std::optional<f32> last_aux_right_gain;
  std::vector<Frame> frame_samples;
  Frame prev_buffer_sample;
  f32 radius = 1.0f;
  glm::vec3 position{0.0f};
  f32 max_distance = std::numeric_limits<f32>::max();
  f32 rolloff_factor = 1.0f;
  f32 reverb_send = 1.0f;
  f32 lowpass_cutoff_hz = std::numeric_limits<f32>::infinity();
  Biquad lpf_l;
  Biquad lpf_r;
  f32 lpf_tuned_cutoff_hz = std::numeric_limits<f32>::quiet_NaN();
  std::vector<f32> prev_left_samples;
  std::vector<f32> prev_right_samples;
  glm::vec3 prev_sampling_vector{0.0f, 0.0f, 1.0f};
  std::optional<f32> prev_distance_gain;
  // Set once the mixer has reported this source for producing non-finite samples.
  bool reported_non_finite = false;

  SoundSource() = default;
  // A copy never shares a streaming buffer: the copy is left without a buffer, since a stream
  // and its decoder can serve only one source.
  SoundSource(const SoundSource& other);
  SoundSource& operator=(const SoundSource& other);
  SoundSource(SoundSource&& other) noexcept;
  SoundSource& operator=(SoundSource&& other) noexcept;
  // Releases the claim on a streaming buffer.
  ~SoundSource();

  const std::optional<Resource<SoundBuffer>>& buffer() const { return buffer_; }
  // Both positions go to 0 whatever happens. A buffer that is not loaded, a streaming buffer
  // another source holds, or one without a sample rate (or a generic one without frames) is
  // refused, and the source keeps its previous buffer. Gives the previous buffer.
  std::expected<std::optional<Resource<SoundBuffer>>, SoundError> set_buffer(
      std::optional<Resource<SoundBuffer>> buffer);

  // Clamped to the buffer's duration. A streaming buffer seeks (a failure is logged as
  // "error while setting decoder position") and reads its next block.
  void set_playback_time(Duration time);
  // playback_pos / the buffer's rate; zero without a loaded buffer.
  Duration playback_time() const;

  void play() { status = Status::Playing; }
  void pause() { status = Status::Paused; }
  // Stopped, both positions 0, a streaming buffer rewound (its failure is returned).
  std::expected<void, SoundError> stop();

  // Setters refuse values that are not numbers (the value stays) and clamp as noted.
  void set_panning(f32 value);          // -1..1
  void set_pitch(f64 value);            // its absolute value
  void set_spatial_blend(f32 value);    // 0..1
  void set_reverb_send(f32 value);      // 0..1
  void set_lowpass_cutoff_hz(f32 hz);   // at least 0; +inf disables the filter
  void set_gain(f32 value);             // finite only
  void set_looping(bool value) { looping = value; }
  void set_radius(f32 value);           // finite, at least 0
  void set_max_distance(f32 value);     // not NaN, at least 0
  void set_rolloff_factor(f32 value);   // finite only
  void set_position(glm::vec3 value);   // every component finite
  void set_bus(std::string value) { bus = std::move(value); }
  void set_play_once(bool value) { play_once = value; }

  // The saved fields in order (see the source file); working state is not stored and starts
  // fresh. Values read that are not numbers fall back to the defaults.
  VisitResult visit(std::string_view name, Visitor& visitor);

  // SoundSource { name: ..., ... }
  std::string debug() const;

 private:
  void release_streaming_claim();
  void sanitise_loaded();

  std::optional<Resource<SoundBuffer>> buffer_;
};

class SoundSourceBuilder {
 public:
  SoundSourceBuilder() = default;

  SoundSourceBuilder& with_name(std::string value);
  SoundSourceBuilder& with_buffer(Resource<SoundBuffer> value);
  SoundSourceBuilder& with_opt_buffer(std::optional<Resource<SoundBuffer>> value);
  SoundSourceBuilder& with_bus(std::string value);
  SoundSourceBuilder& with_gain(f32 value);
  SoundSourceBuilder& with_pitch(f64 value);
  SoundSourceBuilder& with_panning(f32 value);
  SoundSourceBuilder& with_spatial_blend(f32 value);
  SoundSourceBuilder& with_looping(bool value);
  SoundSourceBuilder& with_play_once(bool value);
  SoundSourceBuilder& with_status(Status value);
  SoundSourceBuilder& with_position(glm::vec3 value);
  SoundSourceBuilder& with_radius(f32 value);
  SoundSourceBuilder& with_max_distance(f32 value);
  SoundSourceBuilder& with_rolloff_factor(f32 value);
  SoundSourceBuilder& with_reverb_send(f32 value);
  SoundSourceBuilder& with_lowpass_cutoff_hz(f32 value);

  // The source without a buffer, then `set_buffer` with the builder's buffer: a failure there
  // is the failure of the build.
  std::expected<SoundSource, SoundError> build();

 private:
  SoundSource source_ = [] {
    SoundSource source;
    source.bus = "Primary";
    return source;
  }();
  std::optional<Resource<SoundBuffer>> buffer_;
};

}  // namespace torvu::sound

namespace torvu {
template <>
struct Reflector<sound::Status> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_sound::source::Status";
  static constexpr std::string_view assembly_name_text = "torvu-sound";
  static constexpr std::string_view doc_text = " Status (state) of sound source.";
  static void fmt(const sound::Status& status, std::string& out, bool) { out += sound::to_string(status); }
};
}  // namespace torvu
