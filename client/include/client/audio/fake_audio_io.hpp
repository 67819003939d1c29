#pragma once

// A scripted audio I/O layer: its devices, default configuration and failures are plain fields,
// it records what was asked of it, `pull` runs the live output stream's data callback and `push`
// the live input stream's on the calling thread, so that a test sees exactly what the stream
// writes and scripts exactly what a microphone delivers.
#include <set>
#include <string>
#include <vector>

#include "client/audio/audio_io.hpp"

namespace varlen::client {

class FakeAudioIo final : public AudioIo {
 public:
  FakeAudioIo() = default;
  FakeAudioIo(const FakeAudioIo&) = default;
  FakeAudioIo& operator=(const FakeAudioIo&) = default;
  // Its streams may outlive it, as a device's do (an owner's members go in any order): they are
  // told, and record nothing more.
  ~FakeAudioIo() override;

  // Empty: the list cannot be obtained.
  std::optional<std::vector<AudioDevice>> device_list = std::vector<AudioDevice>{};
  std::optional<std::string> default_device = std::string("default");
  DeviceConfig config;
  // Set: the default configuration query fails with this text.
  std::optional<std::string> config_error;
  std::set<std::optional<u32>> refused_buffer_sizes;
  std::optional<std::string> play_error;

  // The input side: its default configuration (or the error of that query) and the buffer sizes
  // its streams refuse.
  DeviceConfig input_config{SampleFormat::I16, 1, 48000, {}};
  std::optional<std::string> input_config_error;
  std::set<std::optional<u32>> refused_input_buffer_sizes;

  // "devices", "config <device>", "build <device> <buffer size>", "play", "pause", "close", and
  // for input "input config <device>", "build input <device> <buffer size>", "input play",
  // "input pause", "input close", in order.
  std::vector<std::string> events;

  std::expected<std::vector<AudioDevice>, std::string> devices() override;
  std::optional<std::string> default_output_device() override { return default_device; }
  std::expected<DeviceConfig, std::string> default_output_config(std::string_view device) override;
  std::expected<std::unique_ptr<OutputStream>, std::string> build_output_stream(std::string_view device,
                                                                                const StreamConfig& config,
                                                                                DataCallback data,
                                                                                ErrorCallback error) override;

  std::expected<DeviceConfig, std::string> default_input_config(std::string_view device) override;
  std::expected<std::unique_ptr<InputStream>, std::string> build_input_stream(std::string_view device,
                                                                              const StreamConfig& config,
                                                                              InputDataCallback data,
                                                                              ErrorCallback error) override;

  // Whether a built stream is still open, and its configuration.
  bool has_stream() const { return live_ != nullptr; }
  const StreamConfig& stream_config() const;
  // Runs the open stream's callback once over `frames` frames of its format.
  std::vector<f32> pull_f32(std::size_t frames);
  std::vector<i16> pull_i16(std::size_t frames);
  std::vector<u16> pull_u16(std::size_t frames);
  // Reports a run-time stream error to the open stream's error callback.
  void raise_stream_error(std::string_view text);

  // The open input stream: its configuration, whether it is playing, and one captured block of
  // its format handed to its data callback (ignored while paused, as a device delivers nothing).
  bool has_input_stream() const { return live_input_ != nullptr; }
  const StreamConfig& input_stream_config() const;
  bool input_playing() const;
  void push_f32(std::span<const f32> block);
  void push_i16(std::span<const i16> block);
  void push_u16(std::span<const u16> block);
  void raise_input_error(std::string_view text);

 private:
  class Stream;
  class Input;
  Stream* live_ = nullptr;
  Input* live_input_ = nullptr;
  // Every stream built and still open; a copy has none of them.
  struct Open {
    std::vector<Stream*> outputs;
    std::vector<Input*> inputs;
    Open() = default;
    Open(const Open&) {}
    Open& operator=(const Open&) { return *this; }
  };
  Open open_;
};

}  // namespace varlen::client
