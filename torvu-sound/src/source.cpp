/*
 * Holds the state of one playing sound: its parameters, its position and its handle to a buffer. A
 * streaming buffer can serve one source at a time, so set_buffer claims it through use_count, and
 * the destructor, assignment or the next set_buffer gives the claim back. Buffer data is reached
 * only under the resource's lock and only when it is loaded. The setters keep parameters in range;
 * loading writes the fields directly and repairs them afterwards in sanitise_loaded. The builder
 * collects parameters first and attaches the buffer last, since that step alone can fail.
 */
#include "torvu-sound/source.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "buffer_access.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu::sound {

std::string_view to_string(Status status) {
  switch (status) {
    case Status::Stopped:
      return "Stopped";
    case Status::Playing:
      return "Playing";
    case Status::Paused:
      return "Paused";
  }
  // Reached only by a value that none of the cases names.
  return "Stopped";
}

// Stores the status as a u32 in a region of its own. When reading, an id above 2 fails the visit
// before the cast, so status keeps its old value.
VisitResult visit_status(std::string_view name, Status& status, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(status);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id > 2) return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `Status`: `{}`", id)));
    status = static_cast<Status>(id);
  }
  return {};
}

namespace source_cpp {

// Takes the buffer's lock itself and answers false for a buffer that is not loaded.
bool holds_streaming(const Resource<SoundBuffer>& buffer) {
  auto guard = buffer.untyped.lock();
  const SoundBuffer* data = loaded_sound_buffer(*guard);
  return data != nullptr && data->is_streaming();
}

bool finite3(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace source_cpp

SoundSource::SoundSource(const SoundSource& other) { *this = other; }

// Copies everything except a streaming buffer: two sources cannot share one stream, so the copy of
// a streaming source ends up without a buffer. A decoded buffer is shared through its handle.
// Without the self-check, the source would give up its own claim and then reset its own buffer.
SoundSource& SoundSource::operator=(const SoundSource& other) {
  if (this == &other) return *this;
  // Has to run while buffer_ still refers to the old buffer, since the claim is found through that
  // handle.
  release_streaming_claim();
  name = other.name;
  buf_read_pos = other.buf_read_pos;
  playback_pos = other.playback_pos;
  panning = other.panning;
  pitch = other.pitch;
  gain = other.gain;
  looping = other.looping;
  spatial_blend = other.spatial_blend;
  resampling_multiplier = other.resampling_multiplier;
  status = other.status;
  bus = other.bus;
  play_once = other.play_once;
  last_left_gain = other.last_left_gain;
  last_right_gain = other.last_right_gain;
  last_aux_left_gain = other.last_aux_left_gain;
  last_aux_right_gain = other.last_aux_right_gain;
  frame_samples = other.frame_samples;
  prev_buffer_sample = other.prev_buffer_sample;
  radius = other.radius;
  position = other.position;
  max_distance = other.max_distance;
  rolloff_factor = other.rolloff_factor;
  reverb_send = other.reverb_send;
  lowpass_cutoff_hz = other.lowpass_cutoff_hz;
  lpf_l = other.lpf_l;
  lpf_r = other.lpf_r;
  lpf_tuned_cutoff_hz = other.lpf_tuned_cutoff_hz;
  prev_left_samples = other.prev_left_samples;
  prev_right_samples = other.prev_right_samples;
  prev_sampling_vector = other.prev_sampling_vector;
  prev_distance_gain = other.prev_distance_gain;
  reported_non_finite = other.reported_non_finite;
  buffer_.reset();
  if (other.buffer_ && !source_cpp::holds_streaming(*other.buffer_)) buffer_ = other.buffer_;
  return *this;
}

SoundSource::SoundSource(SoundSource&& other) noexcept { *this = std::move(other); }

// Takes over the handle, streaming or not, and leaves use_count of the moved buffer alone. The
// exchange empties other.buffer_, so the destructor of the moved-from source finds nothing to
// release; a plain move of the optional would leave it engaged.
SoundSource& SoundSource::operator=(SoundSource&& other) noexcept {
  if (this == &other) return *this;
  release_streaming_claim();
  name = std::move(other.name);
  buf_read_pos = other.buf_read_pos;
  playback_pos = other.playback_pos;
  panning = other.panning;
  pitch = other.pitch;
  gain = other.gain;
  looping = other.looping;
  spatial_blend = other.spatial_blend;
  resampling_multiplier = other.resampling_multiplier;
  status = other.status;
  bus = std::move(other.bus);
  play_once = other.play_once;
  last_left_gain = other.last_left_gain;
  last_right_gain = other.last_right_gain;
  last_aux_left_gain = other.last_aux_left_gain;
  last_aux_right_gain = other.last_aux_right_gain;
  frame_samples = std::move(other.frame_samples);
  prev_buffer_sample = other.prev_buffer_sample;
  radius = other.radius;
  position = other.position;
  max_distance = other.max_distance;
  rolloff_factor = other.rolloff_factor;
  reverb_send = other.reverb_send;
  lowpass_cutoff_hz = other.lowpass_cutoff_hz;
  lpf_l = other.lpf_l;
  lpf_r = other.lpf_r;
  lpf_tuned_cutoff_hz = other.lpf_tuned_cutoff_hz;
  prev_left_samples = std::move(other.prev_left_samples);
  prev_right_samples = std::move(other.prev_right_samples);
  prev_sampling_vector = other.prev_sampling_vector;
  prev_distance_gain = other.prev_distance_gain;
  reported_non_finite = other.reported_non_finite;
  // The claim moves with the handle.
  buffer_ = std::exchange(other.buffer_, std::nullopt);
  return *this;
}

SoundSource::~SoundSource() { release_streaming_claim(); }

// Lowers the count but keeps buffer_. A caller must therefore replace or reset the handle, or take
// the claim again, before this runs a second time; otherwise one claim would be given back twice.
void SoundSource::release_streaming_claim() {
  if (!buffer_) return;
  auto guard = buffer_->untyped.lock();
  if (SoundBuffer* data = loaded_sound_buffer(*guard)) {
    if (StreamingBuffer* streaming = data->as_streaming()) {
      // Stops at zero because a source filled by visit holds a buffer it never claimed.
      streaming->use_count = streaming->use_count > 0 ? streaming->use_count - 1 : 0;
    }
  }
}

// Swaps the buffer and returns the previous one, whose claim has by then been given back. Passing
// nullopt detaches the buffer and leaves resampling_multiplier as it was. Both positions go to
// zero even when the new buffer is refused, but buffer_ and the multiplier then stay unchanged.
std::expected<std::optional<Resource<SoundBuffer>>, SoundError> SoundSource::set_buffer(
    std::optional<Resource<SoundBuffer>> buffer) {
  buf_read_pos = 0.0;
  playback_pos = 0.0;
  // Comes before the checks so that a source can be given the stream it already holds: its own
  // claim would otherwise make use_count nonzero and the call would be refused.
  release_streaming_claim();
  // On failure the source keeps its previous buffer, so it keeps its claim on it too: otherwise
  // a second source could take a stream that this one still plays.
  const auto refuse = [this](SoundError error) -> std::expected<std::optional<Resource<SoundBuffer>>, SoundError> {
    if (buffer_) {
      auto guard = buffer_->untyped.lock();
      if (SoundBuffer* data = loaded_sound_buffer(*guard)) {
        if (StreamingBuffer* streaming = data->as_streaming()) ++streaming->use_count;
      }
    }
    return std::unexpected(std::move(error));
  };
  if (buffer) {
    auto guard = buffer->untyped.lock();
    SoundBuffer* data = loaded_sound_buffer(*guard);
    if (data == nullptr) {
      // refuse locks the current buffer, which may be the same resource as the new one, so this
      // lock has to be let go first.
      guard.unlock();
      return refuse(SoundError::buffer_failed_to_load());
    }
    // A sound without a rate cannot be placed in time; a decoded sound without frames has
    // nothing to play. A raw producer may not know its length, so a stream is not refused for it.
    if (data->sample_rate() == 0 || (!data->is_streaming() && data->channel_duration_in_samples() == 0)) {
      guard.unlock();
      return refuse(SoundError::invalid_header());
    }
    if (StreamingBuffer* streaming = data->as_streaming()) {
      if (streaming->use_count != 0) {
        guard.unlock();
        return refuse(SoundError::streaming_buffer_already_in_use());
      }
      streaming->use_count = 1;
    }
    // Buffer frames per output frame at pitch 1. A 22050 Hz sound gives 0.5, so each of its frames
    // spans two output frames; 44100 Hz gives exactly 1.0, which lets sampling copy frames without
    // blending.
    resampling_multiplier = static_cast<f64>(data->sample_rate()) / 44100.0;
  }
  // The guard on the new buffer ended with the block above, so its handle is not moved while
  // locked.
  std::optional<Resource<SoundBuffer>> previous = std::move(buffer_);
  buffer_ = std::move(buffer);
  return previous;
}

// Jumps to a time, held between zero and the buffer's duration. Decoded sound only needs its
// positions moved, while a stream has to seek its decoder and refill the window. Without a loaded
// buffer the call does nothing.
void SoundSource::set_playback_time(Duration time) {
  if (!buffer_) return;
  auto guard = buffer_->untyped.lock();
  SoundBuffer* data = loaded_sound_buffer(*guard);
  if (data == nullptr) return;
  const Duration t = std::clamp(time, Duration{0}, data->duration());
  const f64 rate = static_cast<f64>(data->sample_rate());
  if (StreamingBuffer* streaming = data->as_streaming()) {
    if (auto sought = streaming->streaming_source.time_seek(t); !sought) {
      Log::warn("error while setting decoder position");
    }
    // Duration counts nanoseconds: 1.5 s at 44100 Hz becomes frame 66150. For a stream this is the
    // position in the whole sound, whereas buf_read_pos counts within the window.
    playback_pos = rate * (static_cast<f64>(t.count()) / 1e9);
    streaming->streaming_source.read_next_samples_block_into(streaming->generic.samples.values);
    // The window starts where the seek landed.
    buf_read_pos = 0.0;
    if (streaming->generic.samples.values.empty()) {
      // At the very end: the sound is over, and the stream starts again from its beginning.
      (void)streaming->streaming_source.rewind();
      streaming->streaming_source.read_next_samples_block_into(streaming->generic.samples.values);
      playback_pos = 0.0;
      // A looping source keeps its status and carries on from the first block, which is already in
      // the window.
      if (!looping) status = Status::Stopped;
    }
    return;
  }
  playback_pos = rate * (static_cast<f64>(t.count()) / 1e9);
  // A decoded buffer is one window holding the whole sound, so both positions are the same number.
  buf_read_pos = playback_pos;
}

// playback_pos counts frames of the buffer, not of the output, so the buffer's own rate turns it
// into time whatever the pitch: 88200 frames at 44100 Hz are 2 s. Without a loaded buffer or a
// rate the answer is zero.
Duration SoundSource::playback_time() const {
  if (!buffer_) return Duration{0};
  auto guard = buffer_->untyped.lock();
  const SoundBuffer* data = loaded_sound_buffer(*guard);
  if (data == nullptr || data->sample_rate() == 0) return Duration{0};
  const f64 seconds = playback_pos / static_cast<f64>(data->sample_rate());
  return Duration{static_cast<i64>(seconds * 1e9)};
}

// Status and positions are reset before the stream is touched, so the source is stopped even when
// the returned result is a rewind error.
std::expected<void, SoundError> SoundSource::stop() {
  status = Status::Stopped;
  buf_read_pos = 0.0;
  playback_pos = 0.0;
  if (!buffer_) return {};
  auto guard = buffer_->untyped.lock();
  if (SoundBuffer* data = loaded_sound_buffer(*guard)) {
    if (StreamingBuffer* streaming = data->as_streaming()) return streaming->streaming_source.rewind();
  }
  return {};
}

void SoundSource::set_panning(f32 value) {
  // NaN has to be caught first because std::clamp would pass it through. Infinity is accepted and
  // ends at -1 or 1.
  if (!std::isnan(value)) panning = std::clamp(value, -1.0f, 1.0f);
}
void SoundSource::set_pitch(f64 value) {
  // Only the size counts: -2 plays forward at double speed. Zero is allowed and holds the read
  // position still.
  if (std::isfinite(value)) pitch = std::abs(value);
}
void SoundSource::set_spatial_blend(f32 value) {
  if (!std::isnan(value)) spatial_blend = std::clamp(value, 0.0f, 1.0f);
}
void SoundSource::set_reverb_send(f32 value) {
  if (!std::isnan(value)) reverb_send = std::clamp(value, 0.0f, 1.0f);
}
void SoundSource::set_lowpass_cutoff_hz(f32 hz) {
  // Positive infinity is accepted here, unlike in the gain, radius and rolloff setters.
  if (!std::isnan(hz)) lowpass_cutoff_hz = std::max(hz, 0.0f);
}
void SoundSource::set_gain(f32 value) {
  // The sign is kept, so a negative gain is stored as given.
  if (std::isfinite(value)) gain = value;
}
void SoundSource::set_radius(f32 value) {
  if (std::isfinite(value)) radius = std::max(value, 0.0f);
}
void SoundSource::set_max_distance(f32 value) {
  // Infinity is a valid distance; only NaN is ignored.
  if (!std::isnan(value)) max_distance = std::max(value, 0.0f);
}
void SoundSource::set_rolloff_factor(f32 value) {
  if (std::isfinite(value)) rolloff_factor = value;
}
void SoundSource::set_position(glm::vec3 value) {
  // One bad component rejects the whole vector, so the position never mixes old and new
  // coordinates.
  if (source_cpp::finite3(value)) position = value;
}

// Brings fields that visit wrote directly into the ranges the setters keep. There is no earlier
// value to fall back on here, so a value that cannot be used takes the one a fresh source has.
void SoundSource::sanitise_loaded() {
  const SoundSource defaults;
  // A position below zero only has meaning together with prev_buffer_sample, which loading does
  // not restore.
  if (!std::isfinite(buf_read_pos) || buf_read_pos < 0.0) buf_read_pos = 0.0;
  if (!std::isfinite(playback_pos) || playback_pos < 0.0) playback_pos = 0.0;
  panning = std::isnan(panning) ? defaults.panning : std::clamp(panning, -1.0f, 1.0f);
  pitch = std::isfinite(pitch) ? std::abs(pitch) : defaults.pitch;
  if (!std::isfinite(gain)) gain = defaults.gain;
  spatial_blend = std::isnan(spatial_blend) ? defaults.spatial_blend : std::clamp(spatial_blend, 0.0f, 1.0f);
  // Sampling multiplies this into its step: zero would repeat one point for ever, and a negative
  // value would walk backwards.
  if (!std::isfinite(resampling_multiplier) || resampling_multiplier <= 0.0) {
    resampling_multiplier = defaults.resampling_multiplier;
  }
  radius = std::isfinite(radius) ? std::max(radius, 0.0f) : defaults.radius;
  if (!source_cpp::finite3(position)) position = defaults.position;
  max_distance = std::isnan(max_distance) ? defaults.max_distance : std::max(max_distance, 0.0f);
  if (!std::isfinite(rolloff_factor)) rolloff_factor = defaults.rolloff_factor;
  reverb_send = std::isnan(reverb_send) ? defaults.reverb_send : std::clamp(reverb_send, 0.0f, 1.0f);
  if (std::isnan(lowpass_cutoff_hz)) lowpass_cutoff_hz = defaults.lowpass_cutoff_hz;
  // Runs after the NaN test, so only a real number is compared.
  lowpass_cutoff_hz = std::max(lowpass_cutoff_hz, 0.0f);
}

// One routine for saving and loading. Required fields end the visit on the first error, so a
// failed load can leave the source partly filled and not yet sanitised. The region names are the
// stored format: renaming one makes existing data unreadable.
VisitResult SoundSource::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  if (visitor.is_reading()) {
    // Working state starts fresh; the buffer is not claimed (loading bypasses set_buffer).
    buffer_.reset();
    *this = SoundSource();
  }
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  {
    auto buffer_region = visitor.enter_region("Buffer");
    if (!buffer_region) return std::unexpected(std::move(buffer_region).error());
    // The flag is written even without a buffer, so that a load knows whether a Data region
    // follows.
    u8 is_some = buffer_ ? 1 : 0;
    TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
    if (visitor.is_reading()) {
      if (is_some != 0) {
        // Reading needs an existing handle to fill, so a new embedded resource with an empty
        // buffer stands in. It becomes buffer_ only once its data has been read.
        Resource<SoundBuffer> placeholder = Resource<SoundBuffer>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, SoundBuffer{});
        TORVU_VISIT_TRY(placeholder.visit("Data", visitor));
        buffer_ = std::move(placeholder);
      }
    } else if (buffer_) {
      TORVU_VISIT_TRY(buffer_->visit("Data", visitor));
    }
  }
  TORVU_VISIT_TRY(torvu::visit("BufReadPos", buf_read_pos, visitor));
  TORVU_VISIT_TRY(torvu::visit("PlaybackPos", playback_pos, visitor));
  TORVU_VISIT_TRY(torvu::visit("Panning", panning, visitor));
  TORVU_VISIT_TRY(torvu::visit("Pitch", pitch, visitor));
  TORVU_VISIT_TRY(torvu::visit("Gain", gain, visitor));
  TORVU_VISIT_TRY(torvu::visit("Looping", looping, visitor));
  TORVU_VISIT_TRY(torvu::visit("SpatialBlend", spatial_blend, visitor));
  TORVU_VISIT_TRY(torvu::visit("ResamplingMultiplier", resampling_multiplier, visitor));
  TORVU_VISIT_TRY(visit_status("Status", status, visitor));
  {
    // Bus, ReverbSend and LowpassCutoffHz are optional: if one cannot be read, the load goes on
    // with the default. The local copy keeps a failed read from touching the field.
    std::string stored = bus;
    if (torvu::visit("Bus", stored, visitor) && visitor.is_reading()) bus = std::move(stored);
  }
  TORVU_VISIT_TRY(torvu::visit("PlayOnce", play_once, visitor));
  TORVU_VISIT_TRY(torvu::visit("Radius", radius, visitor));
  TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaxDistance", max_distance, visitor));
  TORVU_VISIT_TRY(torvu::visit("RolloffFactor", rolloff_factor, visitor));
  {
    f32 stored = reverb_send;
    if (torvu::visit("ReverbSend", stored, visitor) && visitor.is_reading()) reverb_send = stored;
  }
  {
    f32 stored = lowpass_cutoff_hz;
    if (torvu::visit("LowpassCutoffHz", stored, visitor) && visitor.is_reading()) lowpass_cutoff_hz = stored;
  }
  if (visitor.is_reading()) sanitise_loaded();
  return {};
}

// Mentions neither the buffer nor the filter and sample history, so it takes no lock.
std::string SoundSource::debug() const {
  return fmt::format(
      "SoundSource {{ name: {:?}, buf_read_pos: {}, playback_pos: {}, panning: {}, pitch: {}, gain: {}, looping: {}, "
      "spatial_blend: {}, resampling_multiplier: {}, status: {}, bus: {:?}, play_once: {}, radius: {}, "
      "position: [{}, {}, {}], max_distance: {}, rolloff_factor: {}, reverb_send: {}, lowpass_cutoff_hz: {} }}",
      name, buf_read_pos, playback_pos, panning, pitch, gain, looping, spatial_blend, resampling_multiplier,
      to_string(status), bus, play_once, radius, position.x, position.y, position.z, max_distance, rolloff_factor,
      reverb_send, lowpass_cutoff_hz);
}

// ---- Builder --------------------------------------------------------------------------------

SoundSourceBuilder& SoundSourceBuilder::with_name(std::string value) {
  source_.name = std::move(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_buffer(Resource<SoundBuffer> value) {
  // Kept apart from source_ until build, because assigning it may fail and may claim a stream.
  buffer_ = std::move(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_opt_buffer(std::optional<Resource<SoundBuffer>> value) {
  // nullopt takes back a buffer given earlier.
  buffer_ = std::move(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_bus(std::string value) {
  source_.bus = std::move(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_gain(f32 value) {
  // As with the other calls that go through a setter, a rejected value is dropped silently and the
  // source keeps what it had.
  source_.set_gain(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_pitch(f64 value) {
  source_.set_pitch(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_panning(f32 value) {
  source_.set_panning(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_spatial_blend(f32 value) {
  source_.set_spatial_blend(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_looping(bool value) {
  source_.looping = value;
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_play_once(bool value) {
  source_.play_once = value;
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_status(Status value) {
  source_.status = value;
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_position(glm::vec3 value) {
  source_.set_position(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_radius(f32 value) {
  source_.set_radius(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_max_distance(f32 value) {
  source_.set_max_distance(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_rolloff_factor(f32 value) {
  source_.set_rolloff_factor(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_reverb_send(f32 value) {
  source_.set_reverb_send(value);
  return *this;
}
SoundSourceBuilder& SoundSourceBuilder::with_lowpass_cutoff_hz(f32 value) {
  source_.set_lowpass_cutoff_hz(value);
  return *this;
}

// Uses the builder up: its source and buffer are moved out, so a second call would not give the
// same source. Without a buffer it succeeds, as set_buffer accepts nullopt.
std::expected<SoundSource, SoundError> SoundSourceBuilder::build() {
  SoundSource source = std::move(source_);
  if (auto assigned = source.set_buffer(std::move(buffer_)); !assigned) return std::unexpected(assigned.error());
  // The local is moved into the result, claim included. A copy would lose a streaming buffer.
  return source;
}

}  // namespace torvu::sound
