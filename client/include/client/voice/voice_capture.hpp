#pragma once

// A running microphone capture: the audio layer's capture thread turns each block the device
// delivers into 48 kHz mono 16-bit samples, band-limits them, applies the live gain and cuts them
// into frames of 960 samples (20 ms), which it hands over a bounded channel of 12 frames that the
// main thread empties without blocking. The two threads share only that channel, the running
// flag and the gain. The input stream cannot be shared, so a present capture cannot be copied:
// copying one stops the program.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/config/device_choice.hpp"
#include "client/voice/voice_channel.hpp"
#include "client/voice/voice_dsp.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

class AudioIo;
class InputStream;

inline constexpr game::usize kVoiceFrameSamples = 960;
// 240 ms of audio: what a stalled main thread can build up before new frames are refused.
inline constexpr game::usize kVoiceChannelCapacity = 12;
inline constexpr game::u32 kVoiceCaptureRate = 48000;
inline constexpr game::u32 kMaxGainMilli = 4000;

using VoiceFrameSamples = std::vector<std::int16_t>;

// The bounded channel of captured frames; the capture thread sends, the main thread receives.
class VoiceFrameChannel : public BoundedChannel<VoiceFrameSamples> {
 public:
  explicit VoiceFrameChannel(game::usize capacity = kVoiceChannelCapacity) : BoundedChannel(capacity) {}
  // False when the channel is full or has no receiver (the frame is dropped).
  bool try_send(VoiceFrameSamples frame) { return send(std::move(frame)) == SendResult::Accepted; }
  std::optional<VoiceFrameSamples> try_recv() { return recv(); }
  // The capture that received from it is gone.
  bool closed() const { return !receiver_alive(); }
};

struct VoiceCaptureError {
  enum class Kind : game::u8 { ConfigQuery, StreamBuild, UnsupportedFormat };
  Kind kind = Kind::ConfigQuery;
  std::string text;

  // "config query: {}", "stream build: {}", "unsupported sample format: {}".
  std::string display() const;
};

// clamp(gain, 0, 4) in thousandths, truncated; NaN gives 0.
game::u32 gain_to_milli(game::f32 gain);

// What the capture thread owns: the sending end, the frame being filled, the resampler, the
// filters and the report counters.
class CaptureState {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  CaptureState(ChannelSender<VoiceFrameSamples> sender, std::shared_ptr<std::atomic<bool>> running,
               std::shared_ptr<std::atomic<game::u32>> gain_milli, game::u16 channels, game::u32 rate);

  // One block of interleaved device samples of each format: downmix, conversion to 16 bits,
  // resampling to 48 kHz, then `feed`.
  void on_i16(std::span<const std::int16_t> block);
  void on_u16(std::span<const std::uint16_t> block);
  void on_f32(std::span<const game::f32> block);
  // 48 kHz mono samples: filtered, gain-scaled and cut into frames.
  void feed(std::span<const std::int16_t> samples);

  // Frames refused by a full channel during the last block.
  game::u32 dropped_last() const { return dropped_last_; }
  const VoiceFrameSamples& partial_frame() const { return frame_; }

 private:
  void resample_and_feed();

  ChannelSender<VoiceFrameSamples> sender_;
  VoiceFrameSamples frame_;
  Instant last_log_;
  std::shared_ptr<std::atomic<bool>> running_;
  std::shared_ptr<std::atomic<game::u32>> gain_milli_;
  game::u16 channels_;
  Resampler resampler_;
  game::u64 samples_in_ = 0;
  Biquad capture_high_pass_;
  Biquad capture_low_pass_;
  game::u32 callbacks_ = 0;
  game::u32 dropped_last_ = 0;
  // Per-block scratch, kept so that a block allocates only its finished frames.
  std::vector<std::int16_t> mono_;
  std::vector<std::int16_t> resampled_;
};

class VoiceCapture {
 public:
  VoiceCapture();
  // A capture whose frames come from `channel`'s sending side, without a device.
  explicit VoiceCapture(std::shared_ptr<VoiceFrameChannel> channel, std::string device_name = {});
  // Opens the device (none: the system default) on ALSA at `gain`, running.
  static std::expected<VoiceCapture, VoiceCaptureError> start(const std::optional<std::string>& device,
                                                              game::f32 gain);
  // The same on the given audio layer.
  static std::expected<VoiceCapture, VoiceCaptureError> start(const std::optional<std::string>& device,
                                                              game::f32 gain, AudioIo& io);
  VoiceCapture(const VoiceCapture&);
  VoiceCapture& operator=(const VoiceCapture&);
  VoiceCapture(VoiceCapture&&) noexcept;
  VoiceCapture& operator=(VoiceCapture&&) noexcept;
  // Stops the capture; the capture thread sees the channel without receiver.
  ~VoiceCapture();

  // The next waiting frame, without blocking.
  std::optional<VoiceFrameSamples> try_recv() { return frames_.recv(); }

  const std::string& device_name() const { return device_name_; }
  // Shared with the capture thread: whether its blocks are used or discarded.
  void set_transmitting(bool on) { running_->store(on, std::memory_order_relaxed); }
  bool transmitting() const { return running_->load(std::memory_order_relaxed); }
  // The input stream delivers while played and nothing while paused; failures are ignored.
  void play();
  void pause();
  bool playing() const { return playing_; }
  // Drops every frame still waiting in the channel.
  void discard_queued() { frames_.drain(); }
  // The live input gain, followed by the capture thread at its next block.
  void set_gain(game::f32 gain) { gain_milli_->store(gain_to_milli(gain), std::memory_order_relaxed); }
  game::u32 gain_milli() const { return gain_milli_->load(std::memory_order_relaxed); }

  // "VoiceCapture { device_name: \"..\", running: true, .. }".
  std::string debug() const;

 private:
  ChannelReceiver<VoiceFrameSamples> frames_;
  std::string device_name_;
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::atomic<game::u32>> gain_milli_ = std::make_shared<std::atomic<game::u32>>(1000);
  // Last: destroyed first, so that the capture thread has stopped before the rest goes.
  std::unique_ptr<InputStream> stream_;
  bool playing_ = false;
};

// Where the capture device names come from. `io` null: ALSA.
struct InputDeviceSources {
  AudioIo* io = nullptr;
  std::filesystem::path cards = "/proc/asound/cards";
};

// The capture devices in the order offered: the sound server's input sources (`pactl list
// sources short`, monitors left out), or else the audio layer's capture devices, one per sound
// card.
std::vector<std::string> enumerate_input_devices(const InputDeviceSources& sources);
std::vector<std::string> enumerate_input_devices();

namespace voice_capture {
// The display name of a capture device: "Default (system)" for "default", else the source's
// description, the card's name, or a tidied form of the name.
std::string resolve_pretty(std::string_view name, const InputDeviceSources& sources);
std::string resolve_pretty(std::string_view name);
// A description without the sound system's endings (" Analog Stereo", ...), trimmed.
std::string clean_description(std::string_view text);
}  // namespace voice_capture

// The list and the display names, fetched again at most once a second or after `invalidate`
// (the settings page opened). Main thread only.
class InputDeviceCatalog final : public DeviceCatalog {
 public:
  explicit InputDeviceCatalog(InputDeviceSources sources = {}) : sources_(std::move(sources)) {}
  const std::vector<std::string>& names(Instant now) override;
  const std::string& pretty(std::string_view name, Instant now) override;
  void invalidate() override;

 private:
  void expire(Instant now);

  InputDeviceSources sources_;
  std::optional<Instant> fetched_at_;
  std::optional<std::vector<std::string>> names_;
  std::map<std::string, std::string, std::less<>> pretty_;
};

// The client's one catalog.
InputDeviceCatalog& input_device_catalog();

}  // namespace varlen::client
