#pragma once

// The game's one audio output stream: an ALSA playback device whose callback thread pulls the
// sound engine's mix, resamples it to the device's rate and writes it in the device's format. A
// PulseAudio sink is reached through the ALSA device "pulse" with PULSE_SINK naming it. The
// stream cannot be shared, so a present output cannot be copied: copying one stops the program.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/scalars.hpp"

namespace torvu::sound {
class SoundEngine;
}

namespace varlen::client {

class AudioIo;
class OutputStream;

struct GameAudioOutputError {
  enum class Kind : game::u8 { NoDevice, ConfigQuery, StreamBuild, StreamStart };
  Kind kind = Kind::NoDevice;
  std::string detail;

  static GameAudioOutputError no_device() { return {Kind::NoDevice, {}}; }
  static GameAudioOutputError config_query(std::string text) { return {Kind::ConfigQuery, std::move(text)}; }
  static GameAudioOutputError stream_build(std::string text) { return {Kind::StreamBuild, std::move(text)}; }
  static GameAudioOutputError stream_start(std::string text) { return {Kind::StreamStart, std::move(text)}; }

  // "no output device", "config query: {}", "stream build: {}", "stream start: {}"
  std::string to_string() const;
  friend bool operator==(const GameAudioOutputError&, const GameAudioOutputError&) = default;
};

class GameAudioOutput {
 public:
  GameAudioOutput();
  GameAudioOutput(const GameAudioOutput&);
  GameAudioOutput& operator=(const GameAudioOutput&);
  GameAudioOutput(GameAudioOutput&&) noexcept;
  GameAudioOutput& operator=(GameAudioOutput&&) noexcept;
  // Pauses the stream (a failure is ignored), then closes it, which stops its callback thread.
  ~GameAudioOutput();

  // Opens `device_name` (none: the system's default) on ALSA and starts playing `engine`'s mix.
  // Main thread only: a sink name sets PULSE_SINK before the device opens.
  static std::expected<GameAudioOutput, GameAudioOutputError> start(
      std::shared_ptr<torvu::sound::SoundEngine> engine, std::optional<std::string> device_name);
  // The same over another audio layer, which must outlive the output.
  static std::expected<GameAudioOutput, GameAudioOutputError> start(
      AudioIo& io, std::shared_ptr<torvu::sound::SoundEngine> engine, std::optional<std::string> device_name);

  // The sink name when one was asked for, else the ALSA device actually opened.
  const std::string& device_name() const { return device_name_; }
  bool is_open() const { return stream_ != nullptr; }

  // GameAudioOutput { device_name: "default" }
  std::string debug() const;

 private:
  void close();
  std::string device_name_;
  std::unique_ptr<OutputStream> stream_;
};

}  // namespace varlen::client
