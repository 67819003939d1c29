#pragma once

// A running microphone capture: its thread cuts the signal into frames of 960 samples (20 ms of
// 48 kHz mono, 16-bit) and hands them over a bounded channel, which the main thread empties
// without blocking. The input stream cannot be shared, so a present capture cannot be copied:
// copying one stops the program.
#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

inline constexpr game::usize kVoiceFrameSamples = 960;
// Frames the channel holds before the capture drops new ones: about a second of speech.
inline constexpr game::usize kVoiceChannelCapacity = 64;

using VoiceFrameSamples = std::vector<std::int16_t>;

// The bounded channel of captured frames; the capture thread pushes, the main thread pops.
class VoiceFrameChannel {
 public:
  explicit VoiceFrameChannel(game::usize capacity = kVoiceChannelCapacity) : capacity_(capacity) {}

  // False when the channel is full or closed (the frame is dropped).
  bool try_send(VoiceFrameSamples frame);
  std::optional<VoiceFrameSamples> try_recv();
  // Drops every waiting frame.
  void clear();
  void close();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::deque<VoiceFrameSamples> frames_;
  game::usize capacity_;
  bool closed_ = false;
};

class VoiceCapture {
 public:
  VoiceCapture() = default;
  // A capture whose frames come from `channel`'s sending side.
  explicit VoiceCapture(std::shared_ptr<VoiceFrameChannel> channel, std::string device_name = {})
      : channel_(std::move(channel)), device_name_(std::move(device_name)) {}
  // Opens the device (none: the system default) at `gain`; the error text says why it could not.
  // Until capture devices are opened here, every start fails.
  static std::expected<VoiceCapture, std::string> start(const std::optional<std::string>& device,
                                                        game::f32 gain);
  VoiceCapture(const VoiceCapture&);
  VoiceCapture& operator=(const VoiceCapture&);
  VoiceCapture(VoiceCapture&&) noexcept = default;
  VoiceCapture& operator=(VoiceCapture&&) noexcept = default;
  // Stops the capture and closes its channel.
  ~VoiceCapture();

  // The next waiting frame, without blocking.
  std::optional<VoiceFrameSamples> try_recv();

  const std::string& device_name() const { return device_name_; }
  // Shared with the capture thread: whether its frames are sent.
  void set_transmitting(bool on) { transmitting_->store(on, std::memory_order_relaxed); }
  bool transmitting() const { return transmitting_->load(std::memory_order_relaxed); }
  // The input stream runs while played and is silent while paused.
  void play() { playing_ = true; }
  void pause() { playing_ = false; }
  bool playing() const { return playing_; }
  // Drops every frame still waiting in the channel.
  void discard_queued() {
    if (channel_) channel_->clear();
  }

 private:
  std::shared_ptr<VoiceFrameChannel> channel_;
  std::string device_name_;
  std::shared_ptr<std::atomic<bool>> transmitting_ = std::make_shared<std::atomic<bool>>(false);
  bool playing_ = false;
};

// The names of the capture devices: the sound server's sources (`pactl list short sources`,
// monitors skipped), without duplicates. No `pactl`: none.
std::vector<std::string> enumerate_input_devices();

namespace voice_capture {
// The display name of a capture device: the sound server's description of it, cleaned of
// suffixes such as " Analog Stereo"; the name itself when none is found.
std::string resolve_pretty(std::string_view name);
}  // namespace voice_capture

}  // namespace varlen::client
