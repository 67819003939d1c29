#pragma once

// The audio I/O layer the game's output stream and the voice capture are written against: the
// devices, a device's default configuration, output streams fed by a data callback and input
// streams that hand each captured block to one, on the layer's own thread. ALSA is the real layer; tests script an in-memory one (fake_audio_io.hpp).
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::i16;
using game::u16;
using game::u32;

// Other: any format the callbacks cannot write; it keeps the layer's name for it.
enum class SampleFormat : game::u8 { F32, I16, U16, Other };

struct AudioDevice {
  std::string name;
  bool playback = false;
  bool capture = false;
};

struct DeviceConfig {
  SampleFormat format = SampleFormat::F32;
  u16 channels = 2;
  u32 sample_rate = 48000;
  // The layer's name of an `Other` format ("S24_LE", ...).
  std::string format_name;
};

// A fixed number of frames per callback, or the layer's default when empty.
struct BufferSize {
  std::optional<u32> frames;
  friend bool operator==(const BufferSize&, const BufferSize&) = default;
};

struct StreamConfig {
  u16 channels = 2;
  u32 sample_rate = 48000;
  BufferSize buffer_size;
};

// "Fixed(2048)" or "Default".
std::string buffer_size_text(BufferSize size);
// "f32", "i16", "u16", or the layer's own name.
std::string sample_format_text(SampleFormat format, std::string_view other_name = {});

// Fills the whole interleaved buffer handed to it.
using DataCallback = std::variant<std::function<void(std::span<f32>)>, std::function<void(std::span<i16>)>,
                                  std::function<void(std::span<u16>)>>;
using ErrorCallback = std::function<void(std::string_view)>;

// Reads the whole interleaved block handed to it (a whole number of frames).
using InputDataCallback =
    std::variant<std::function<void(std::span<const f32>)>, std::function<void(std::span<const i16>)>,
                 std::function<void(std::span<const u16>)>>;

// Closing is destruction: it stops the layer's thread for the stream.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual std::expected<void, std::string> play() = 0;
  virtual std::expected<void, std::string> pause() = 0;
};

// Closing is destruction: it stops the layer's thread for the stream.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual std::expected<void, std::string> play() = 0;
  virtual std::expected<void, std::string> pause() = 0;
};

class AudioIo {
 public:
  virtual ~AudioIo() = default;
  virtual std::expected<std::vector<AudioDevice>, std::string> devices() = 0;
  // The system's default output device, when there is one.
  virtual std::optional<std::string> default_output_device() = 0;
  virtual std::expected<DeviceConfig, std::string> default_output_config(std::string_view device) = 0;
  virtual std::expected<std::unique_ptr<OutputStream>, std::string> build_output_stream(
      std::string_view device, const StreamConfig& config, DataCallback data, ErrorCallback error) = 0;
  virtual std::expected<DeviceConfig, std::string> default_input_config(std::string_view device) = 0;
  // The stream is built paused.
  virtual std::expected<std::unique_ptr<InputStream>, std::string> build_input_stream(
      std::string_view device, const StreamConfig& config, InputDataCallback data, ErrorCallback error) = 0;
};

// A monotonic time source; the real one is the steady clock.
using MonotonicClock = std::function<std::chrono::nanoseconds()>;
MonotonicClock steady_monotonic_clock();

// ALSA playback and capture. Its writer thread paces itself by `clock` so that devices which never block
// (null, file) are written at the stream's rate instead of as fast as the callback runs; it
// writes at most one hardware buffer ahead of the clock. Errors of the device while playing are
// recovered and reported to the error callback. A capture stream's reader thread paces itself the
// same way, so that a null or file capture device delivers at its rate.
std::unique_ptr<AudioIo> alsa_audio_io(MonotonicClock clock = steady_monotonic_clock());

}  // namespace varlen::client
