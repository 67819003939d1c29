/*
 * Opens an audio device and keeps its stream playing for as long as the GameAudioOutput lives. The
 * start functions resolve a device name, read the device's default configuration, try buffer sizes
 * in turn and start the first stream that builds; failures before a playing stream exists come
 * back as a GameAudioOutputError. Samples flow from the engine through an OutputState owned by the
 * stream's data callback. The object is move-only in practice, and closing pauses the stream
 * before releasing it.
 */
#include "client/audio/game_audio_output.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdlib>

#include "client/audio/audio_io.hpp"
#include "client/audio/output_state.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-sound/engine.hpp"

namespace varlen::client {

namespace game_audio_output_cpp {

constexpr std::string_view kTarget = "client::audio::output_device";
// Order is preference: 2048 frames first, then 4096, then the smaller sizes, and last an empty
// size that leaves the choice to the device.
constexpr std::array<BufferSize, 5> kBufferSizes = {BufferSize{2048}, BufferSize{4096}, BufferSize{1024},
                                                    BufferSize{512}, BufferSize{}};

// Names with these prefixes are PulseAudio sink or source names rather than ALSA device names, so
// start reaches them through the "pulse" device.
bool is_sink_name(std::string_view name) {
  return name.starts_with("alsa_output.") || name.starts_with("alsa_input.");
}

// The data callback of `format` over a state the callback owns from now on.
DataCallback data_callback(SampleFormat format, std::shared_ptr<OutputState> state) {
  switch (format) {
    case SampleFormat::I16:
      return std::function<void(std::span<i16>)>([state](std::span<i16> out) { write_samples(*state, out); });
    case SampleFormat::U16:
      return std::function<void(std::span<u16>)>([state](std::span<u16> out) { write_samples(*state, out); });
    // F32 lands here. So would Other, which start turns away before asking for a callback.
    default:
      return std::function<void(std::span<f32>)>([state](std::span<f32> out) { write_samples(*state, out); });
  }
}

void log_stream_error(std::string_view text) {
  VLOG_WARN(kTarget, "game-audio output stream error: {}", text);
}

}  // namespace game_audio_output_cpp

std::string GameAudioOutputError::to_string() const {
  switch (kind) {
    case Kind::NoDevice:
      return "no output device";
    case Kind::ConfigQuery:
      return "config query: " + detail;
    case Kind::StreamBuild:
      return "stream build: " + detail;
    case Kind::StreamStart:
      return "stream start: " + detail;
  }
  // Reached only by a kind outside the enum.
  return detail;
}

std::string buffer_size_text(BufferSize size) {
  return size.frames ? fmt::format("Fixed({})", *size.frames) : std::string("Default");
}

std::string sample_format_text(SampleFormat format, std::string_view other_name) {
  switch (format) {
    case SampleFormat::F32:
      return "f32";
    case SampleFormat::I16:
      return "i16";
    case SampleFormat::U16:
      return "u16";
    case SampleFormat::Other:
      break;
  }
  return std::string(other_name);
}

// A present output owns, or will own, the one output stream: no copy may share it.
GameAudioOutput::GameAudioOutput(const GameAudioOutput&) {
  torvu::panic(
      "not implemented: GameAudioOutput cannot be cloned: the audio output stream cannot be shared between "
      "copies");
}

// Assigning from another object panics in the copy constructor, even when that object holds no
// stream; self-assignment is harmless.
GameAudioOutput& GameAudioOutput::operator=(const GameAudioOutput& other) {
  if (this != &other) *this = GameAudioOutput(other);
  return *this;
}

GameAudioOutput::GameAudioOutput() = default;
GameAudioOutput::GameAudioOutput(GameAudioOutput&&) noexcept = default;

GameAudioOutput& GameAudioOutput::operator=(GameAudioOutput&& other) noexcept {
  if (this != &other) {
    // The stream held so far is paused and released before the other one is taken over. The source
    // is left without a stream, so its own destructor closes nothing.
    close();
    device_name_ = std::move(other.device_name_);
    stream_ = std::move(other.stream_);
  }
  return *this;
}

GameAudioOutput::~GameAudioOutput() { close(); }

// May be called repeatedly: once the stream is released, later calls return at once. A failed
// pause is ignored because the stream is destroyed either way.
void GameAudioOutput::close() {
  if (!stream_) return;
  (void)stream_->pause();
  stream_.reset();
}

std::string GameAudioOutput::debug() const {
  return fmt::format("GameAudioOutput {{ device_name: {} }}", torvu::debug_text::quoted(device_name_));
}

std::expected<GameAudioOutput, GameAudioOutputError> GameAudioOutput::start(
    std::shared_ptr<torvu::sound::SoundEngine> engine, std::optional<std::string> device_name) {
  // This AudioIo is destroyed when the call returns, while the stream lives on in the result, so a
  // stream must not depend on the AudioIo that built it.
  const std::unique_ptr<AudioIo> io = alsa_audio_io();
  return start(*io, std::move(engine), std::move(device_name));
}

std::expected<GameAudioOutput, GameAudioOutputError> GameAudioOutput::start(
    AudioIo& io, std::shared_ptr<torvu::sound::SoundEngine> engine, std::optional<std::string> device_name) {
  using namespace game_audio_output_cpp;
  if (!engine) torvu::panic("GameAudioOutput::start: no sound engine");
  // The device and its label.
  std::optional<std::string> device;
  std::string label;
  if (!device_name) {
    device = io.default_output_device();
    if (!device) return std::unexpected(GameAudioOutputError::no_device());
    label = "default";
  } else {
    const bool sink = is_sink_name(*device_name);
    // PulseAudio clients take their target sink from this variable, so it has to be set before the
    // device is opened. It is process-wide and stays set afterwards. For a name such as
    // "alsa_output.usb", the device looked up is "pulse" and the label remains "alsa_output.usb".
    if (sink) ::setenv("PULSE_SINK", device_name->c_str(), 1);
    const std::string wanted = sink ? std::string("pulse") : *device_name;
    label = *device_name;
    // A failed listing is not an error: device stays empty and the default is tried below, just as
    // for a name that is not in the list.
    if (auto list = io.devices()) {
      for (const AudioDevice& d : *list)
        if (d.playback && d.name == wanted) {
          device = d.name;
          break;
        }
    }
    if (!device) {
      device = io.default_output_device();
      if (!device) return std::unexpected(GameAudioOutputError::no_device());
      // A plain device name that was not found is logged and reported as "default", while a sink
      // name is kept as the label.
      if (!sink) label = "default";
    }
  }
  // The device's own rate, channels and format.
  auto config = io.default_output_config(*device);
  if (!config) return std::unexpected(GameAudioOutputError::config_query(config.error()));
  // A rate of 0 would keep the resampler from ever reaching its next engine frame.
  if (config->sample_rate == 0) return std::unexpected(GameAudioOutputError::config_query("sample rate 0"));
  // Checked before any stream is built, since data_callback would otherwise treat the unknown
  // format as f32.
  if (config->format == SampleFormat::Other)
    return std::unexpected(
        GameAudioOutputError::stream_build(fmt::format("unsupported sample format {}", config->format_name)));
  // The first buffer size of the list that the device takes.
  std::unique_ptr<OutputStream> stream;
  BufferSize opened_size;
  for (const BufferSize size : kBufferSizes) {
    // Each attempt needs a fresh state, because the callback takes ownership of it and is handed
    // over even when the build fails.
    auto state = std::make_shared<OutputState>(*engine, config->sample_rate, config->channels);
    auto built = io.build_output_stream(*device, StreamConfig{config->channels, config->sample_rate, size},
                                        data_callback(config->format, std::move(state)), &log_stream_error);
    if (built) {
      stream = std::move(*built);
      opened_size = size;
      break;
    }
    VLOG_DEBUG(kTarget, "[audio-out] buffer_size={} rejected: {}", buffer_size_text(size), built.error());
  }
  // The reasons for the single rejections are in the debug log only; the error carries just this
  // summary.
  if (!stream) return std::unexpected(GameAudioOutputError::stream_build("no supported buffer size"));
  VLOG_INFO(kTarget, "[audio-out] opened: device='{}' rate={} Hz channels={} format={} buffer_size={}", label,
            config->sample_rate, config->channels, sample_format_text(config->format, config->format_name),
            buffer_size_text(opened_size));
  // On failure the local stream is destroyed on return, so the caller never receives an output
  // that is not playing.
  if (auto played = stream->play(); !played)
    return std::unexpected(GameAudioOutputError::stream_start(played.error()));
  GameAudioOutput output;
  output.device_name_ = std::move(label);
  output.stream_ = std::move(stream);
  // Leaves the function by move; a copy at this point would panic.
  return output;
}

}  // namespace varlen::client
