/*
 * Opens an audio input and turns its blocks into mono frames of kVoiceFrameSamples samples.
 * VoiceCapture::start picks a device, reads its configuration and tries several buffer sizes,
 * giving each attempt a CaptureState as the target of the stream's callback. That state mixes to
 * mono, resamples, filters, applies the gain and sends full frames through a channel to the
 * receiver held by VoiceCapture. Besides the channel, the two sides share two atomics, the running
 * flag and the gain, so both can change while the stream runs.
 */
#include "client/voice/voice_capture.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "client/audio/audio_io.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

namespace voice_capture_cpp {

constexpr std::string_view kTarget = "client::voice_capture";

bool is_pulse_source(std::string_view name) {
  return name.starts_with("alsa_input.") || name.starts_with("alsa_output.");
}

// The device to open and the name the capture reports. Only an enumerated name is ever opened:
// an ALSA name from the settings could instantiate plugins (the file plugin runs "|command").
std::pair<std::string, std::string> choose_device(const std::optional<std::string>& wanted, AudioIo& io) {
  if (!wanted) return {"default", "default"};
  std::string_view look_for = *wanted;
  const bool pulse = is_pulse_source(*wanted);
  // A PulseAudio source is not an ALSA device name, so the "pulse" device is looked for instead
  // and PULSE_SOURCE tells the PulseAudio client which source to record. With "pulse" enumerated,
  // "alsa_input.x" gives {"pulse", "alsa_input.x"}.
  if (pulse) {
    ::setenv("PULSE_SOURCE", wanted->c_str(), 1);
    look_for = "pulse";
  }
  // This stays the choice when the devices cannot be listed or no capture device has the wanted
  // name.
  std::string chosen = "default";
  if (auto devices = io.devices())
    for (const AudioDevice& device : *devices)
      if (device.capture && device.name == look_for) {
        chosen = device.name;
        break;
      }
  return {chosen, pulse ? *wanted : chosen};
}

// Sums a group in `Acc` and divides by the channel count with truncation; an incomplete last
// group is dropped.
template <class Acc, class T>
void downmix(std::span<const T> block, game::u16 channels, std::vector<Acc>& out) {
  out.clear();
  if (channels <= 1) {
    out.assign(block.begin(), block.end());
    return;
  }
  // With two channels, the i32 block {10, 13, -3, 0, 5} has 5 / 2 = 2 groups: 23 / 2 gives 11, -3
  // / 2 gives -1, and the 5 is left out.
  const game::usize groups = block.size() / channels;
  out.reserve(groups);
  for (game::usize g = 0; g < groups; ++g) {
    // Acc must be wider than the sample type. Even 65535 channels of the u16 value 65535 add up to
    // 4294836225, which still fits in u32.
    Acc sum = 0;
    for (game::usize c = 0; c < channels; ++c) sum += static_cast<Acc>(block[g * channels + c]);
    out.push_back(sum / static_cast<Acc>(channels));
  }
}

}  // namespace voice_capture_cpp

std::string VoiceCaptureError::display() const {
  switch (kind) {
    case Kind::ConfigQuery:
      return fmt::format("config query: {}", text);
    case Kind::StreamBuild:
      return fmt::format("stream build: {}", text);
    case Kind::UnsupportedFormat:
      return fmt::format("unsupported sample format: {}", text);
  }
  return text;
}

game::u32 gain_to_milli(game::f32 gain) {
  if (!(gain > 0.0f)) return 0;  // NaN too
  return static_cast<game::u32>(std::min(gain, 4.0f) * 1000.0f);
}

// ---- The capture thread's side -----------------------------------------------------------------

CaptureState::CaptureState(ChannelSender<VoiceFrameSamples> sender,
                           std::shared_ptr<std::atomic<bool>> running,
                           std::shared_ptr<std::atomic<game::u32>> gain_milli, game::u16 channels,
                           game::u32 rate)
    : sender_(std::move(sender)),
      last_log_(std::chrono::steady_clock::now()),
      running_(std::move(running)),
      gain_milli_(std::move(gain_milli)),
      channels_(channels),
      resampler_(rate, kVoiceCaptureRate),
      capture_high_pass_(capture_high_pass()),
      capture_low_pass_(capture_low_pass()) {
  // feed clears frame_ whenever it reaches this size, and clearing keeps the capacity, so the
  // buffer does not have to grow in the audio callback.
  frame_.reserve(kVoiceFrameSamples);
}

void CaptureState::on_i16(std::span<const std::int16_t> block) {
  if (channels_ <= 1) {
    mono_.assign(block.begin(), block.end());
  } else {
    std::vector<game::i32> sums;
    voice_capture_cpp::downmix<game::i32>(block, channels_, sums);
    mono_.assign(sums.begin(), sums.end());
  }
  resample_and_feed();
}

void CaptureState::on_u16(std::span<const std::uint16_t> block) {
  std::vector<game::u32> sums;
  voice_capture_cpp::downmix<game::u32>(block, channels_, sums);
  mono_.clear();
  // Unsigned samples have their midpoint at 32768. A mean of 0 becomes -32768, 32768 becomes 0 and
  // 65535 becomes 32767, so the result fits in 16 bits.
  for (const game::u32 s : sums)
    mono_.push_back(static_cast<std::int16_t>(static_cast<game::i32>(s) - 32768));
  resample_and_feed();
}

void CaptureState::on_f32(std::span<const game::f32> block) {
  std::vector<game::f32> means;
  voice_capture_cpp::downmix<game::f32>(block, channels_, means);
  mono_.clear();
  // Clamping comes before scaling, so an input of 1.5 gives 32767 instead of 49150.5, and -1.0
  // gives -32767.
  for (const game::f32 s : means) mono_.push_back(saturate_i16(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
  resample_and_feed();
}

void CaptureState::resample_and_feed() {
  resampler_.process(mono_, resampled_);
  feed(resampled_);
}

void CaptureState::feed(std::span<const std::int16_t> samples) {
  dropped_last_ = 0;
  if (!running_->load(std::memory_order_relaxed)) return;
  // The gain is read once per block, so a change is heard from the next block on. Relaxed order is
  // enough because neither atomic guards other data.
  const game::f32 gain = static_cast<game::f32>(gain_milli_->load(std::memory_order_relaxed)) / 1000.0f;
  for (const std::int16_t x : samples) {
    const game::f32 y = capture_low_pass_.process(capture_high_pass_.process(static_cast<game::f32>(x)));
    // The limit to 16 bits comes after the gain, so boosted speech clips instead of wrapping
    // around.
    frame_.push_back(saturate_i16(y * gain));
    // Samples gather across calls: a frame may span several blocks, and what is left over waits
    // for the next one.
    if (frame_.size() < kVoiceFrameSamples) continue;
    VoiceFrameSamples copy(frame_.begin(), frame_.end());
    frame_.clear();
    switch (sender_.send(std::move(copy))) {
      case SendResult::Accepted:
        break;
      // A full queue costs this frame only; the callback goes on with the next samples.
      case SendResult::Full:
        ++dropped_last_;
        break;
      case SendResult::Disconnected:
        // The receiver is gone, so the shared flag is cleared and later blocks return at the top
        // of this method.
        running_->store(false, std::memory_order_relaxed);
        return;
    }
  }
  ++callbacks_;
  samples_in_ += samples.size();
  const Instant now = std::chrono::steady_clock::now();
  if (now - last_log_ < std::chrono::seconds(1)) return;
  VLOG_INFO(voice_capture_cpp::kTarget,
            "[voice] capture: {} callbacks/sec, {} samples/sec (avg {} per callback), {} frames dropped",
            callbacks_, samples_in_, callbacks_ == 0 ? 0 : samples_in_ / callbacks_, dropped_last_);
  callbacks_ = 0;
  samples_in_ = 0;
  last_log_ = now;
}

// ---- The main thread's side --------------------------------------------------------------------

VoiceCapture::VoiceCapture(std::shared_ptr<VoiceFrameChannel> channel, std::string device_name)
    : frames_(std::move(channel)), device_name_(std::move(device_name)) {}

// The type can be copied as far as the compiler is concerned, but doing so panics at run time.
// Code that hands a capture on has to move it.
VoiceCapture::VoiceCapture(const VoiceCapture&) {
  torvu::panic(
      "not implemented: VoiceCapture cannot be cloned: the audio input stream cannot be shared between "
      "copies");
}

VoiceCapture& VoiceCapture::operator=(const VoiceCapture& other) {
  // Assigning from another object builds a temporary with the copy constructor and therefore
  // panics; self-assignment does nothing.
  if (this != &other) *this = VoiceCapture(other);
  return *this;
}

VoiceCapture::VoiceCapture() = default;
VoiceCapture::VoiceCapture(VoiceCapture&&) noexcept = default;
VoiceCapture& VoiceCapture::operator=(VoiceCapture&&) noexcept = default;
VoiceCapture::~VoiceCapture() = default;

void VoiceCapture::play() {
  // The request is recorded even when there is no stream, and the stream's own result is
  // deliberately ignored.
  playing_ = true;
  if (stream_) (void)stream_->play();
}

void VoiceCapture::pause() {
  playing_ = false;
  if (stream_) (void)stream_->pause();
}

std::string VoiceCapture::debug() const {
  return fmt::format("VoiceCapture {{ device_name: {:?}, running: {}, .. }}", device_name_, transmitting());
}

std::expected<VoiceCapture, VoiceCaptureError> VoiceCapture::start(const std::optional<std::string>& device,
                                                                   game::f32 gain) {
  // This AudioIo is destroyed when the call returns, so the stream it builds must be able to
  // outlive it.
  const std::unique_ptr<AudioIo> io = alsa_audio_io();
  return start(device, gain, *io);
}

std::expected<VoiceCapture, VoiceCaptureError> VoiceCapture::start(const std::optional<std::string>& device,
                                                                   game::f32 gain, AudioIo& io) {
  using namespace voice_capture_cpp;
  using Error = VoiceCaptureError;
  auto [open_name, device_name] = choose_device(device, io);
  auto config = io.default_input_config(open_name);
  if (!config) return std::unexpected(Error{Error::Kind::ConfigQuery, std::move(config.error())});
  // 0 Hz would never end the resampler's loop, and 0 channels divides by zero in the downmix.
  if (config->sample_rate == 0) return std::unexpected(Error{Error::Kind::ConfigQuery, "sample rate 0"});
  if (config->channels == 0) return std::unexpected(Error{Error::Kind::ConfigQuery, "channel count 0"});
  if (config->format == SampleFormat::Other)
    return std::unexpected(
        Error{Error::Kind::UnsupportedFormat, sample_format_text(config->format, config->format_name)});

  const game::u32 rate = config->sample_rate;
  const game::u16 channels = config->channels;
  VoiceCapture capture;
  capture.device_name_ = device_name;
  // The gain is set before any stream is built, so the first block already uses it.
  capture.gain_milli_->store(gain_to_milli(gain));
  auto channel = std::make_shared<VoiceFrameChannel>(kVoiceChannelCapacity);
  capture.frames_ = ChannelReceiver<VoiceFrameSamples>(channel);

  // Buffer sizes in frames, tried in order: a twentieth of a second, four fixed sizes, then no
  // explicit size. At 48000 Hz the first is 2400; a rate below 20 would give 0, so that entry also
  // becomes nullopt.
  const std::optional<game::u32> ladder[] = {
      rate / 20 == 0 ? std::nullopt : std::optional(rate / 20), 4096u, 2048u, 1024u, 512u, std::nullopt};
  for (const std::optional<game::u32>& frames : ladder) {
    const BufferSize size{frames};
    // Each attempt needs its own state, because the callback owning it is moved into
    // build_input_stream. All attempts send to the same channel, so the receiver made above works
    // with whichever one succeeds.
    auto state = std::make_shared<CaptureState>(ChannelSender<VoiceFrameSamples>(channel), capture.running_,
                                                capture.gain_milli_, channels, rate);
    InputDataCallback data;
    switch (config->format) {
      case SampleFormat::I16:
        data = std::function<void(std::span<const i16>)>([state](auto b) { state->on_i16(b); });
        break;
      case SampleFormat::U16:
        data = std::function<void(std::span<const u16>)>([state](auto b) { state->on_u16(b); });
        break;
      // Whatever passed the format check and is neither I16 nor U16 is read as f32.
      default:
        data = std::function<void(std::span<const f32>)>([state](auto b) { state->on_f32(b); });
        break;
    }
    auto built = io.build_input_stream(
        open_name, StreamConfig{channels, rate, size}, std::move(data),
        [](std::string_view error) { VLOG_WARN(kTarget, "voice capture stream error: {}", error); });
    if (!built) {
      VLOG_DEBUG(kTarget, "[voice] buffer_size={} rejected: {}", buffer_size_text(size), built.error());
      continue;
    }
    VLOG_INFO(kTarget, "[voice] capture opened: device='{}' rate={} Hz channels={} format={} buffer_size={}",
              game::log::escape(capture.device_name_), rate, channels,
              sample_format_text(config->format, config->format_name), buffer_size_text(size));
    capture.stream_ = std::move(*built);
    capture.play();
    // The local is moved into the returned expected; a copy here would panic.
    return capture;
  }
  return std::unexpected(Error{Error::Kind::StreamBuild, "no supported buffer size"});
}

}  // namespace varlen::client
